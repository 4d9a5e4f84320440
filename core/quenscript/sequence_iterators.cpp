// What iterators hold, for finding cycles (cycles.h): an iterator kept inside
// its own container holds that container; and the serials of list nodes.
#include "quenscript/sequence_iterators.h"

#include <atomic>
#include <random>

#include "quenscript/any.h"
#include "quenscript/cycles.h"

namespace qx {

std::uint64_t next_node_serial() noexcept {
    static std::atomic<std::uint64_t> next{[] {
        std::random_device rd;
        return ((std::uint64_t(rd()) << 32) ^ rd()) | 1;  // never 0, the serial of an end
    }()};
    const std::uint64_t s = next.fetch_add(1, std::memory_order_relaxed);
    return s ? s : next_node_serial();
}

}  // namespace qx

namespace qx_impl {

void value_rules<qx::array_iterator>::visit(const qx::array_iterator& it, value_visitor& v) { v.value(it.container); }
void value_rules<qx::array_iterator>::drop(qx::array_iterator& it) noexcept { any old = std::move(it.container); }

void value_rules<qx::list_iterator>::visit(const qx::list_iterator& it, value_visitor& v) { v.value(it.container); }
void value_rules<qx::list_iterator>::drop(qx::list_iterator& it) noexcept { any old = std::move(it.container); }

}  // namespace qx_impl
