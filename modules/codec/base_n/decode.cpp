// Decoding: whole blocks of plain symbols go through a fast loop; everything
// else (padding, skipped symbols, errors, the last block) through a loop that
// takes one symbol at a time and applies the rules of the variant.
#include <cstdint>

#include "base_n/base_n.h"
#include "base_n/large_buffer.h"

namespace codec {

namespace {

// Whole blocks of four base64 symbols, up to the first block holding anything
// but symbols. Returns how many input bytes were used.
std::size_t decode_base64_blocks(const std::uint8_t* t, const unsigned char* in, std::size_t n, unsigned char*& out) {
    std::size_t i = 0;
    unsigned char* o = out;
    for (; i + 4 <= n; i += 4, o += 3) {
        const std::uint32_t a = t[in[i]], b = t[in[i + 1]], c = t[in[i + 2]], d = t[in[i + 3]];
        if ((a | b | c | d) & 0x80) break;
        const std::uint32_t x = a << 18 | b << 12 | c << 6 | d;
        o[0] = static_cast<unsigned char>(x >> 16);
        o[1] = static_cast<unsigned char>(x >> 8);
        o[2] = static_cast<unsigned char>(x);
    }
    out = o;
    return i;
}

std::size_t decode_base32_blocks(const std::uint8_t* t, const unsigned char* in, std::size_t n, unsigned char*& out) {
    std::size_t i = 0;
    unsigned char* o = out;
    for (; i + 8 <= n; i += 8, o += 5) {
        std::uint64_t x = 0;
        unsigned marks = 0;
        for (int j = 0; j < 8; ++j) {
            const unsigned s = t[in[i + j]];
            marks |= s;
            x = x << 5 | (s & 31);
        }
        if (marks & 0x80) break;
        for (int j = 4; j >= 0; --j, x >>= 8) o[j] = static_cast<unsigned char>(x);
    }
    out = o;
    return i;
}

[[noreturn]] void throw_symbol_count(const base_n_variant& v, unsigned found) {
    const char* expected = v.bits == 6 ? "2 or 3" : "2, 4, 5 or 7";
    throw invalid_input_length("invalid number of symbols in last " + std::string(v.family) +
                               " block: found " + std::to_string(found) + ", expected " + expected);
}

// The bytes of the k symbols of an incomplete last block.
unsigned char* finish_block(const base_n_variant& v, std::uint64_t x, unsigned k, unsigned char* o) {
    const unsigned bits = k * v.bits;
    const unsigned bytes = bits / 8;
    // k symbols are a valid last block when they are the fewest that hold their bytes.
    if (bytes == 0 || (bytes * 8 + v.bits - 1) / v.bits != k) throw_symbol_count(v, k);
    x >>= bits % 8;
    for (unsigned j = bytes; j-- > 0; x >>= 8) o[j] = static_cast<unsigned char>(x);
    return o + bytes;
}

}  // namespace

namespace {

std::string decode_text(const base_n_variant& v, std::string_view text, bool fast) {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    if (n == 0) return {};
    std::string bytes;
    resize_large(bytes, n / v.block_symbols * v.block_bytes + v.block_bytes);
    auto* const start = reinterpret_cast<unsigned char*>(bytes.data());
    unsigned char* o = start;
    const std::uint8_t* t = v.decode.data();

    std::size_t i = !fast ? 0 : v.bits == 6 ? decode_base64_blocks(t, in, n, o) : decode_base32_blocks(t, in, n, o);
    std::uint64_t x = 0;
    unsigned k = 0;
    for (; i < n; ++i) {
        const unsigned char c = in[i];
        const std::uint8_t s = t[c];
        if (s < 64) {
            x = x << v.bits | s;
            if (++k == v.block_symbols) {
                for (unsigned j = v.block_bytes; j-- > 0; x >>= 8) o[j] = static_cast<unsigned char>(x);
                o += v.block_bytes;
                x = 0;
                k = 0;
            }
            continue;
        }
        if (s == sym_skip) continue;
        if (s == sym_invalid) throw symbol_error(c);
        // Padding: it must end a block that already holds symbols, fill it
        // exactly, and be followed by nothing but more of it.
        if (k == 0) throw padding_error();
        unsigned filled = k;
        for (; i < n; ++i) {
            const std::uint8_t p = t[in[i]];
            if (p == sym_invalid) throw symbol_error(in[i]);
            if (p != sym_padding || ++filled > v.block_symbols) throw padding_error();
        }
        if (filled != v.block_symbols) throw padding_error();
        o = finish_block(v, x, k, o);
        k = 0;
        break;
    }
    if (k != 0) {
        if (v.padding_required) throw padding_error();
        o = finish_block(v, x, k, o);
    }
    bytes.resize(static_cast<std::size_t>(o - start));
    return bytes;
}

}  // namespace

std::string decode(const base_n_variant& v, std::string_view text) { return decode_text(v, text, true); }

std::string decode_symbolwise(const base_n_variant& v, std::string_view text) { return decode_text(v, text, false); }

}  // namespace codec
