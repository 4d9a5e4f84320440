// The GBK and ASCII converters on any bytes: what they accept converts back to
// exactly the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "charset/charset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    codecvt_impl::gbk gbk;
    try {
        if (gbk.wide2local(gbk.local2wide(bytes)) != bytes) __builtin_trap();
    } catch (const codecvt_impl::bad_encoding&) {
        // Only a text that ends after a lead byte.
        std::size_t i = 0;
        while (i < bytes.size()) i += static_cast<unsigned char>(bytes[i]) < 0x80 ? 1 : 2;
        if (i == bytes.size()) __builtin_trap();
    }
    codecvt_impl::ascii ascii;
    if (ascii.wide2local(ascii.local2wide(bytes)) != bytes) __builtin_trap();
    return 0;
}
