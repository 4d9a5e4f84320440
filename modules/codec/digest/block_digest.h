// What MD5, SHA-1 and SHA-256 share: 64-byte blocks, the buffer of an
// incomplete block, the final padding with the message length, and a digest
// that can be read at any time without ending the message.
//
// Traits supplies: words (state size), digest_bytes, big_endian (byte order of
// the length and of the digest words), initial[words], and compress, a pointer
// to the function that applies the compression to n consecutive blocks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "digest/hex.h"

namespace codec {

using compress_fn = void (*)(std::uint32_t* state, const unsigned char* blocks, std::size_t n);

template <class Traits>
class block_digest {
public:
    static constexpr std::size_t block_size = 64;
    static constexpr std::size_t digest_bytes = Traits::digest_bytes;
    static constexpr std::size_t words = Traits::words;

    block_digest() { reset(); }

    void reset() {
        byte_count = 0;
        buffer_fill = 0;
        std::memcpy(hash_words, Traits::initial, sizeof hash_words);
    }

    void add(const void* data, unsigned long long count) {
        const auto* p = static_cast<const unsigned char*>(data);
        if (buffer_fill) {
            const std::size_t take = count < block_size - buffer_fill ? count : block_size - buffer_fill;
            std::memcpy(buffer + buffer_fill, p, take);
            buffer_fill += take;
            p += take;
            count -= take;
            if (buffer_fill < block_size) return;
            processBlock(buffer);
            byte_count += block_size;
            buffer_fill = 0;
        }
        // Whole blocks straight from the caller's memory.
        const std::size_t blocks = count / block_size;
        if (blocks) {
            Traits::compress()(hash_words, p, blocks);
            byte_count += blocks * block_size;
            p += blocks * block_size;
            count -= blocks * block_size;
        }
        std::memcpy(buffer, p, count);
        buffer_fill = count;
    }

    void processBlock(const void* block) { Traits::compress()(hash_words, static_cast<const unsigned char*>(block), 1); }

    // The final padding and length of the tail in buffer, compressed into hash_words;
    // byte_count and buffer_fill stay as they were.
    void processBuffer() {
        unsigned char tail[2 * block_size];
        std::memcpy(tail, buffer, buffer_fill);
        tail[buffer_fill] = 0x80;
        const std::size_t size = buffer_fill < 56 ? block_size : 2 * block_size;
        std::memset(tail + buffer_fill + 1, 0, size - 8 - buffer_fill - 1);
        const std::uint64_t bits = (byte_count + buffer_fill) * 8;
        for (int i = 0; i < 8; ++i) {
            const int shift = Traits::big_endian ? 56 - 8 * i : 8 * i;
            tail[size - 8 + i] = static_cast<unsigned char>(bits >> shift);
        }
        Traits::compress()(hash_words, tail, size / block_size);
    }

    void getHash(unsigned char* out) {
        std::uint32_t saved[words];
        std::memcpy(saved, hash_words, sizeof saved);
        processBuffer();
        for (std::size_t w = 0; w < words; ++w)
            for (int i = 0; i < 4; ++i) {
                const int shift = Traits::big_endian ? 24 - 8 * i : 8 * i;
                out[4 * w + i] = static_cast<unsigned char>(hash_words[w] >> shift);
            }
        std::memcpy(hash_words, saved, sizeof saved);
    }

    std::string getHash() {
        unsigned char raw[digest_bytes];
        getHash(raw);
        return to_hex(raw, digest_bytes);
    }

    std::string operator()(const void* data, unsigned long long count) {
        reset();
        add(data, count);
        return getHash();
    }
    std::string operator()(const std::string& text) { return (*this)(text.data(), text.size()); }

protected:
    std::uint64_t byte_count;
    std::size_t buffer_fill;
    unsigned char buffer[block_size];
    std::uint32_t hash_words[words];
};

}  // namespace codec
