#include "type_ext/registry.h"

namespace qx_impl {

namespace runtime_qx_ext {
// Marks what an asynchronous wait runs in place (async/thread_rule.cpp).
void mark_interpreting_thread_entries();
}  // namespace runtime_qx_ext

namespace {
// Per copy of the core: a module fills its own namespace objects.
bool extensions_unfilled = true;
}  // namespace

void init_extensions() {
    if (!extensions_unfilled) return;
    // Cleared first, so a context made while filling finds nothing left to do.
    extensions_unfilled = false;
    make_member_tables();
    member_visitor_qx_ext::init();
    iostream_qx_ext::init();
    charbuff_qx_ext::init();
    istream_qx_ext::init();
    ostream_qx_ext::init();
    system_qx_ext::init();
    time_qx_ext::init();
    fiber_qx_ext::init();
    runtime_qx_ext::init();
    math_qx_ext::init();
    except_qx_ext::init();
    number_qx_ext::init();
    char_qx_ext::init();
    string_qx_ext::init();
    list_qx_ext::init();
    array_qx_ext::init();
    pair_qx_ext::init();
    hash_set_qx_ext::init();
    hash_map_qx_ext::init();
    // Last, when every entry is in place.
    runtime_qx_ext::mark_interpreting_thread_entries();
}

}  // namespace qx_impl
