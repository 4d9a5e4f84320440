// The generators of the block, loop, switch, try, function, return, struct and
// namespace rules, for the context's grammar table.
#pragma once
#include <cstddef>

namespace qx {
class method_base;
}

namespace qx_impl {

// A new generator for grammar rule n (1-based, in the order of the rule table)
// when n is one of the rules this layer handles (10 to 23 and 26 to 34); nullptr
// for the others (1 to 9, 24 and 25). Rules 26/27 and 30/31 get objects of their own.
qx::method_base* make_control_flow_generator(std::size_t rule);

// The same as a function per rule, for tables of generator makers.
template <std::size_t Rule>
qx::method_base* control_flow_generator() {
    return make_control_flow_generator(Rule);
}

// Hands the front end's lambda maker the script function object. Idempotent;
// every generator made here calls it, so every context with the rules has it.
void install_statement_hooks() noexcept;

}  // namespace qx_impl
