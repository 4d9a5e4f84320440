#include "digest/crc32.h"

#include <array>
#include <cstring>

#include "digest/crc32_clmul.h"
#include "digest/hex.h"

namespace codec {

namespace {

using crc_tables = std::array<std::array<std::uint32_t, 256>, 8>;

// Table 0 is the byte-wise table of the reflected polynomial; table k advances
// an entry of table k-1 by one more zero byte.
constexpr crc_tables make_tables() {
    crc_tables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int b = 0; b < 8; ++b) c = (c >> 1) ^ (c & 1 ? 0xEDB88320u : 0u);
        t[0][i] = c;
    }
    for (int k = 1; k < 8; ++k)
        for (std::uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr crc_tables tables = make_tables();

inline std::uint32_t load_le32(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;  // x86-64 is little-endian
}

}  // namespace

std::uint32_t CRC32::crc32_update_portable(std::uint32_t crc, const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint32_t c = ~crc;
    for (; n >= 8; n -= 8, p += 8) {
        const std::uint32_t one = load_le32(p) ^ c;
        const std::uint32_t two = load_le32(p + 4);
        c = tables[7][one & 0xFF] ^ tables[6][(one >> 8) & 0xFF] ^ tables[5][(one >> 16) & 0xFF] ^
            tables[4][one >> 24] ^ tables[3][two & 0xFF] ^ tables[2][(two >> 8) & 0xFF] ^
            tables[1][(two >> 16) & 0xFF] ^ tables[0][two >> 24];
    }
    for (; n > 0; --n, ++p) c = (c >> 8) ^ tables[0][(c ^ *p) & 0xFF];
    return ~c;
}

// Long inputs go through the folding of crc32_clmul where the processor can,
// the rest (and every input elsewhere) by slicing by eight.
std::uint32_t CRC32::crc32_update(std::uint32_t crc, const void* data, std::size_t n) {
    static const bool clmul = cpu_has_clmul();
    if (!clmul || n < 256) return crc32_update_portable(crc, data, n);
    const auto* p = static_cast<const unsigned char*>(data);
    const std::size_t folded = n & ~std::size_t(15);
    const std::uint32_t c = ~crc32_clmul(~crc, p, folded);
    return crc32_update_portable(c, p + folded, n - folded);
}

void CRC32::getHash(unsigned char* out) const {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
}

std::string CRC32::getHash() const {
    unsigned char raw[4];
    getHash(raw);
    return to_hex(raw, 4);
}

std::string CRC32::operator()(const void* data, unsigned long long count) {
    reset();
    add(data, count);
    return getHash();
}

}  // namespace codec
