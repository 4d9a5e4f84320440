// One base-N decoder (QX_CODEC_VARIANT names it). Malformed text must fail
// with one of the parse errors; the fast decoder must give what the one that
// goes symbol by symbol gives, error text included; decoded bytes must come
// back from their own encoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base_n/base_n.h"

namespace {

struct outcome {
    bool ok;
    std::string text;  // the bytes, or the error's text
};

outcome run(std::string (*decoder)(const codec::base_n_variant&, std::string_view), std::string_view in) {
    try {
        return {true, decoder(codec::QX_CODEC_VARIANT(), in)};
    } catch (const codec::parse_error& e) {
        return {false, e.what()};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const outcome fast = run(codec::decode, in);
    const outcome slow = run(codec::decode_symbolwise, in);
    if (fast.ok != slow.ok || fast.text != slow.text) std::abort();
    if (fast.ok) {
        const std::string again = codec::encode(codec::QX_CODEC_VARIANT(), fast.text);
        if (codec::decode(codec::QX_CODEC_VARIANT(), again) != fast.text) std::abort();
    }
    return 0;
}
