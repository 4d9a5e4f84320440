// What iterators hold, for finding cycles (cycles.h): an iterator kept inside
// its own container holds that container.
#include "quenscript/any.h"
#include "quenscript/cycles.h"

namespace qx_impl {

void value_rules<qx::array_iterator>::visit(const qx::array_iterator& it, value_visitor& v) { v.value(it.container); }
void value_rules<qx::array_iterator>::drop(qx::array_iterator& it) noexcept { any old = std::move(it.container); }

void value_rules<qx::list_iterator>::visit(const qx::list_iterator& it, value_visitor& v) { v.value(it.container); }
void value_rules<qx::list_iterator>::drop(qx::list_iterator& it) noexcept { any old = std::move(it.container); }

}  // namespace qx_impl
