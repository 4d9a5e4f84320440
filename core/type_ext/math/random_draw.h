// The two draws of math.rand and math.randint over a source of 32 random bits,
// written out so that they do the same on every standard library and give a
// defined result for every pair of bounds.
#pragma once
#include <cmath>
#include <cstdint>

namespace qx_impl::math_qx_ext {

// A float in [0, 1) with a 64-bit mantissa from two draws, the first one low.
template <class Source>
long double canonical_draw(Source& next) {
    constexpr long double two_32 = 4294967296.0L;
    const long double low = static_cast<long double>(static_cast<std::uint32_t>(next()));
    const long double high = static_cast<long double>(static_cast<std::uint32_t>(next()));
    // Both products and the sum are exact in 64 mantissa bits.
    const long double u = (low + high * two_32) / (two_32 * two_32);
    return u >= 1.0L ? std::nextafter(1.0L, 0.0L) : u;
}

// A uniform offset in [0, width], width counted in unsigned 64-bit arithmetic:
// scaled by multiplication with rejection below 2^32 - 1, one raw draw at
// exactly 2^32 - 1, composed from a draw of the high half and a raw low half
// above it.
template <class Source>
std::uint64_t offset_draw(Source& next, std::uint64_t width) {
    constexpr std::uint64_t source_range = 0xFFFFFFFFu;
    if (width < source_range) {
        const std::uint32_t span = static_cast<std::uint32_t>(width + 1);
        std::uint64_t product = std::uint64_t{static_cast<std::uint32_t>(next())} * span;
        std::uint32_t low = static_cast<std::uint32_t>(product);
        if (low < span) {
            // 2^32 mod span: the products below it would favour the small offsets.
            const std::uint32_t threshold = static_cast<std::uint32_t>(-span) % span;
            while (low < threshold) {
                product = std::uint64_t{static_cast<std::uint32_t>(next())} * span;
                low = static_cast<std::uint32_t>(product);
            }
        }
        return product >> 32;
    }
    if (width == source_range) return static_cast<std::uint32_t>(next());
    std::uint64_t result = 0;
    std::uint64_t high = 0;
    do {
        high = (source_range + 1) * offset_draw(next, width >> 32);
        result = high + static_cast<std::uint32_t>(next());
    } while (result > width || result < high);
    return result;
}

// From a to b inclusive; with a above b the range wraps through the ends of
// the 64-bit integers.
template <class Source>
std::int64_t integer_draw(Source& next, std::int64_t a, std::int64_t b) {
    const std::uint64_t width = static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + offset_draw(next, width));
}

}  // namespace qx_impl::math_qx_ext
