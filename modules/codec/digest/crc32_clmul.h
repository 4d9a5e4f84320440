#pragma once
#include <cstddef>
#include <cstdint>

namespace codec {

bool cpu_has_clmul();
// The CRC register (not complemented) after n bytes; n at least 64 and a
// multiple of 16. Callable only when cpu_has_clmul().
std::uint32_t crc32_clmul(std::uint32_t reg, const unsigned char* p, std::size_t n);

}  // namespace codec
