// class result, run_return: the compiled value of a return inside a compiled
// body.
//
// A name or a number constant read without a node, a "+" (whose left operand is
// no sum), "-" or "*" by its operator's steps without the dispatch, a member
// place (`this.q`, `p->next`) read by its node, anything else through the
// evaluator. Either way the record is the one the evaluator
// would hand back (the name's own, the constant's, or the operator's result),
// so the caller sees the same value, mark and sharing. A comparison or logical
// operator also has its compiled nodes, which give a condition its boolean
// without a record.
#pragma once
#include "quenscript/any.h"
#include "runtime/runtime.h"
#include "statement/compiled/expr.h"

namespace qx::compiled {

class result {
public:
    explicit result(const node* root);
    result(const result&) = delete;
    result& operator=(const result&) = delete;

    [[gnu::always_inline]] any operator()(runtime_type& rt) const {
        if (name.at) return name.get(rt);
        if (constant) return *constant;
        if (pair) return pair(*this, rt);
        if (place) return place(*this, rt);
        if (boolean) return boolean_value(rt);
        return rt.parse_expr(root);
    }

    using pair_fn = any (*)(const result&, runtime_type&);

    const node* root;
    name_ref name;                  // the name returned, or none
    const any* constant = nullptr;  // the constant returned, or nullptr
    pair_fn pair = nullptr;         // the operator's steps, or nullptr
    // With pair: the operator (add, sub or mul), and whether its right operand
    // may be a leaf (number_pair::may_be_leaf); else the end-of-line signal.
    signal_types pair_op = signal_types::endline;
    bool pair_leaves = false;
    // With a member place (member_place.h): its read, for the place's count
    // of members and whether it is indexed, and the place's node; or nullptr.
    pair_fn place = nullptr;
    const expr* place_node = nullptr;
    // A comparison or logical operator compiled (expr.h), for a caller that
    // wants the boolean alone (statement_return::run_for_condition_in); or nullptr.
    arena nodes;
    const expr* boolean = nullptr;

private:
    // The boolean's nodes, their answer in a new temporary as the operator
    // gives it; the evaluator's value where they miss.
    any boolean_value(runtime_type& rt) const;
};

// What statement_return::run_impl does after its step hook, its value from f:
// the value stored in the call's return slot and the return flag set.
void run_return(const result& f, runtime_type& rt);

}  // namespace qx::compiled
