// The in-place step of "=", "+=", "-=" and "*=" on operands read in place
// (leaf.h): shared by the operators' handlers, which hand the left operand on,
// and by statements whose value nobody reads, which need no handle for it.
#pragma once
#include "runtime/eval/in_place.h"
#include "runtime/eval/leaf.h"

namespace qx::leaf {

// True when done, handing the left operand, stepped, to keep (or, for an
// element on the left that the step does not fit, what the operator gives for
// the operands already read); false when the operator must take its general
// path, which reads the operands again (a read changes nothing).
template <signal_types S, class Keep>
[[gnu::always_inline]] inline bool assign_step(runtime_type& rt, const runtime_type::node* n, Keep keep) {
    if constexpr (S == signal_types::add_assign) {
        // Numbers or texts: neither runs script code.
        if (const pair in = operands(rt, n))
            if (in_place::number<numeric_add>(*in.l, *in.r) || in_place::text(*in.l, *in.r)) return keep(*in.l), true;
    } else if constexpr (S == signal_types::sub_assign) {
        if (const pair in = number_operands(rt, n))
            if (in_place::number<numeric_sub>(*in.l, *in.r)) return keep(*in.l), true;
    } else if constexpr (S == signal_types::mul_assign) {
        if (const pair in = number_operands(rt, n))
            if (in_place::number<numeric_mul>(*in.l, *in.r)) return keep(*in.l), true;
    } else if constexpr (S == signal_types::assign) {
        const runtime_type::node* l = n->left;
        // An element on the left, as in a[i] = x: read once, whatever the step.
        // A member read in place (o.m = x) too: the general path assigns into
        // the record the member's read gives, which is its slot's.
        if (l && l->data && l->data->type() == token_types::signal) {
            if (const any* rv = value(rt, n->right)) {
                const any* e = element(rt, l);
                if (!e) e = member(rt, l);
                if (e) {
                    if (in_place::assign(*e, *rv)) return keep(*e), true;
                    return keep(runtime_type::parse_asi(*e, *rv)), true;
                }
            }
            return false;
        }
        if (const pair in = number_operands(rt, n))
            if (in_place::assign(*in.l, *in.r)) return keep(*in.l), true;
    }
    return false;
}

}  // namespace qx::leaf
