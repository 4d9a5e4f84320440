// What the generators of the block, loop, switch, try, function, return, struct and
// namespace rules need in the context's grammar table.
#pragma once

namespace qx {
class method_base;
}

namespace qx_impl {

// Hands the front end's lambda maker the script function object. Idempotent;
// every generator made by control_generator calls it, so every context with the
// rules has it.
void install_statement_hooks() noexcept;

// A new generator of class G, for a row of the grammar table.
template <class G>
qx::method_base* control_generator() {
    install_statement_hooks();
    return new G();
}

}  // namespace qx_impl
