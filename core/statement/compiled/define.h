// class define: a `var name = value` (or `link`) of one name, run in a
// compiled body.
//
// A call's scope holds its parameters under their layout (runtime/layout.h).
// The first run of a definition there learns the layout it met and the layout
// of those names followed by its own; every later run that meets the first
// binds its name in the next slot and gives the scope the second, with no
// search: the scope's names then have the same slots and identity in every
// call, so the reads of the name that cached its slot keep it, and the call's
// end keeps the parameters' names for the next call (domain_manager).
// Anything else takes the general definition.
#pragma once
#include <atomic>
#include <cstdint>

#include "runtime/runtime.h"
#include "statement/compiled/forms.h"
#include "statement/statement.h"

namespace qx {
class statement_var;
}

namespace qx::compiled {

class define {
public:
    explicit define(const statement_var& s);
    define(const define&) = delete;
    define& operator=(const define&) = delete;
    ~define();

    // What statement_var::run_impl does after its step hook.
    void operator()(runtime_type& rt) const { (void)run(rt); }
    // The same; true when it ran no script code and released nothing (a number
    // bound in its slot), so it raised no event, armed no step hook and
    // switched no fiber.
    bool run(runtime_type& rt) const;

private:
    // The definition's chain link, learned on its first run in a layout.
    struct link_of {
        scope_identity before;
        scope_identity after;
    };
    // The value, settled as settle_defined settles it.
    // plain: set when the value was a number copied in place, nothing run.
    qx_impl::any value_of(runtime_type& rt, bool& plain) const;
    // What settle_defined does with the value.
    void settle(qx_impl::any& v) const;
    // Binds value as the general definition does: the scope did not carry before.
    void general(runtime_type& rt, qx_impl::any& value) const;
    // Learns the link for the scope s, when it holds a layout the name extends.
    const link_of* learn(domain_type& s) const;

    const statement_var& src;
    // The name and the value's tree, when the definition is of one name; else
    // null and the whole definition is general.
    var_id* id = nullptr;
    const runtime_type::node* value = nullptr;
    // The value as a name or a number constant, read without its node, when
    // it is one (has_operand) and the definition is a var.
    leaf operand;
    bool has_operand = false;
    bool link;
    // Learned once; never replaced, so a reader never sees a half-made one.
    mutable std::atomic<const link_of*> chain{nullptr};
    // The learning is tried on runs until then, not forever.
    mutable std::atomic<std::uint32_t> tries{0};
};

}  // namespace qx::compiled
