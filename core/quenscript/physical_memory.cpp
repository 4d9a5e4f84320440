/*
 * Multiplies sysconf's page count by its page size.
 */
#include "quenscript/physical_memory.h"

#include <unistd.h>

namespace qx_impl::platform {

std::uint64_t physical_memory() noexcept {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page = ::sysconf(_SC_PAGESIZE);
    // A failed sysconf gives -1, which the unsigned casts below would make huge.
    if (pages <= 0 || page <= 0) return std::uint64_t(1) << 62;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
}

}  // namespace qx_impl::platform
