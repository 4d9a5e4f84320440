#include "statement/compiled/result.h"

#include "quenscript/process.h"
#include "runtime/eval/number_pair.h"
#include "statement/compiled/forms.h"
#include "statement/compiled/member_place.h"

namespace qx::compiled {

namespace {

// What the operator's handler (on_add_pair, on_sub_pair, on_mul_pair) gives
// for the root, through the steps it runs.
template <numeric (*num)(const numeric&, const numeric&), any (*op)(const any&, const any&), bool Leaves>
any pair_value(const result& f, runtime_type& rt) {
    return number_pair::eval<num, op, Leaves, true>(rt, f.root);
}

template <numeric (*num)(const numeric&, const numeric&), any (*op)(const any&, const any&)>
result::pair_fn pair_of(const node* n) {
    return number_pair::may_be_leaf(n->right) ? pair_value<num, op, true> : pair_value<num, op, false>;
}

// The steps for the operator at n, when the dispatcher gives it a pair's
// handler; else nullptr.
result::pair_fn pair_for(const node* n) {
    switch (signal_at(n)) {
        case signal_types::add:
            return signal_at(n->left) == signal_types::add ? nullptr : pair_of<numeric_add, runtime_type::parse_add>(n);
        case signal_types::sub: return pair_of<numeric_sub, runtime_type::parse_sub>(n);
        case signal_types::mul: return pair_of<numeric_mul, runtime_type::parse_mul>(n);
        default: return nullptr;
    }
}

// A place that is no instance's member: a library value's property, a
// number as the new temporary its direct routine gives, an element as the
// handle it gives; else the evaluator's read. Out of line: the member's
// read keeps no frame for it.
template <int N, int Ix>
[[gnu::noinline]] any place_missed(const result& f, runtime_type& rt) {
    const place& p = static_cast<const place_read*>(f.place_node)->at;
    if (value v; p.property && place_property<N, Ix>(p, rt, v))
        return v.k == kind::number ? number_pair::made(v.n) : *v.rec;
    return rt.parse_expr(f.root);
}

// The slot's record, as the member read hands it back, read as the place's
// node reads it (N members, indexed or not by Ix, or a property); the
// evaluator's read where that misses (it changed nothing).
template <int N, int Ix>
any place_value(const result& f, runtime_type& rt) {
    const place& p = static_cast<const place_read*>(f.place_node)->at;
    const numeric* i = nullptr;
    if constexpr (Ix == 1) {
        i = p.index.number(rt);
        if (!i) [[unlikely]]
            return rt.parse_expr(f.root);
    }
    if (const any* v = p.reach<N, Ix>(p.base.get(rt), i)) [[likely]]
        return *v;
    return place_missed<N, Ix>(f, rt);
}

result::pair_fn place_read_of(const place& p) noexcept {
    if (p.members == 1) return p.indexed ? place_value<1, 1> : place_value<1, 0>;
    return p.indexed ? place_value<2, 1> : place_value<2, 0>;
}

}  // namespace

// Only a bare name, constant or member place: one in parentheses is evaluated
// through its node, which checks the stack first.
result::result(const node* n) : root(n) {
    if (tree_walk_only() || !n || !n->data) return;
    if (is_name(n))
        name = name_ref::of(n);
    else if (n->data->type() == token_types::value)
        constant = &static_cast<token_value*>(n->data)->data;
    else if ((pair = pair_for(n))) {
        pair_op = signal_at(n);
        pair_leaves = number_pair::may_be_leaf(n->right);
    } else if (const expr* e = compile(n, nodes)) {
        const signal_types s = signal_at(n);
        if (const struct place* p = place_of(e); p && (s == signal_types::dot || s == signal_types::arrow)) {
            place = place_read_of(*p);
            place_node = e;
        } else if (is_condition_signal(s)) {
            boolean = e;
        }
    }
}

any result::boolean_value(runtime_type& rt) const {
    // What the operator's handler checks before its operands.
    qx_impl::check_stack();
    value v;
    bool b;
    if ((*boolean)(rt, v) && v.boolean(b)) [[likely]]
        return qx::rvalue(any::make<bool>(b));
    return rt.parse_expr(root);
}

void run_return(const result& f, runtime_type& rt) {
    frame_stack& frames = current_process->frames;
    if (frames.empty()) throw runtime_error("Return outside function.");
    any value = f(rt);
    // Checked again after the value, as the statement checks.
    if (frames.empty()) throw runtime_error("Return outside function.");
    frames.back().result = std::move(value);
    rt.return_flag = true;
}

}  // namespace qx::compiled
