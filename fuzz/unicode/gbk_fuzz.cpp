// The GBK and ASCII converters on any bytes: what they accept converts back to
// exactly the same bytes. The same bytes read as 16-bit units, two bytes each:
// what the writers accept reads back as exactly the same units.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "charset/charset.h"

namespace {

void units_read_back(codecvt_impl::charset& cvt, const std::wstring& units) {
    std::string bytes;
    try {
        bytes = cvt.wide2local(units);
    } catch (const std::range_error&) {
        return;
    }
    if (cvt.local2wide(bytes) != units) __builtin_trap();
}

}  // namespace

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

    std::wstring units;
    for (std::size_t i = 0; i + 1 < size; i += 2) units.push_back(static_cast<wchar_t>(data[i] << 8 | data[i + 1]));
    units_read_back(gbk, units);
    units_read_back(ascii, units);
    return 0;
}
