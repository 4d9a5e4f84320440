// The machine's physical memory: the bound past which a request for memory is
// refused outright rather than tried.
#pragma once
#include <cstdint>

namespace qx_impl::platform {

// Bytes of physical memory; a very large number when the system does not say.
std::uint64_t physical_memory() noexcept;

}  // namespace qx_impl::platform
