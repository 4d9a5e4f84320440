// The UTF-8 decoder on any bytes: what it accepts holds basic-plane units only,
// no surrogates, and encodes back to exactly the bytes it came from.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "charset/utf8_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::wstring units;
    try {
        units = codecvt_impl::utf8_decode(bytes);
    } catch (const std::range_error&) {
        return 0;
    }
    for (const wchar_t u : units) {
        const auto v = static_cast<std::uint32_t>(u);
        if (v > 0xFFFF || (v >= 0xD800 && v <= 0xDFFF)) __builtin_trap();
    }
    if (codecvt_impl::utf8_encode(units) != bytes) __builtin_trap();
    return 0;
}
