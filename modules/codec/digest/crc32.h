// CRC-32 (ISO 3309 / IEEE 802.3, reflected, all-ones start and final XOR).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace codec {

class CRC32 {
public:
    static constexpr std::size_t digest_bytes = 4;

    CRC32() = default;
    void reset() { crc = 0; }
    // Continues the message: crc always holds the finished CRC of all bytes so far.
    void add(const void* data, unsigned long long count) { crc = crc32_update(crc, data, count); }
    std::string getHash() const;
    void getHash(unsigned char* out) const;
    std::string operator()(const void* data, unsigned long long count);
    std::string operator()(const std::string& text) { return (*this)(text.data(), text.size()); }

    // The finished CRC of crc's message followed by the bytes.
    static std::uint32_t crc32_update(std::uint32_t crc, const void* data, std::size_t n);
    // The same by slicing by eight alone, for tests of the fast path.
    static std::uint32_t crc32_update_portable(std::uint32_t crc, const void* data, std::size_t n);

private:
    std::uint32_t crc = 0;
};

}  // namespace codec
