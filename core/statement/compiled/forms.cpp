#include "statement/compiled/forms.h"

#include <cstdlib>
#include <functional>
#include <string_view>

#include "quenscript/integer_ops.h"
#include "quenscript/value_types.h"
#include "runtime/eval/in_place.h"
#include "statement/compiled/element_steps.h"
#include "statement/compiled/element_store.h"

namespace qx::compiled {

namespace {
std::atomic<bool> forced_tree_walk{false};
}

bool tree_walk_only() noexcept {
    static const bool off = [] {
        const char* v = std::getenv("QX_TEST_TREE_WALK");
        return v && *v && std::string_view(v) != "0";
    }();
    return off || forced_tree_walk.load(std::memory_order_relaxed);
}

void force_tree_walk(bool on) noexcept { forced_tree_walk.store(on, std::memory_order_relaxed); }

// --- operands ---------------------------------------------------------------

bool leaf::of(const node* n, leaf& out) {
    n = unwrap(n);
    if (is_name(n)) {
        out.ref = name_ref::of(n);
        return true;
    }
    const any* v = constant_at(n);
    if (!v || !v->is<numeric>()) return false;
    out.ref = {};
    out.c = in_place::read_number(*v);
    out.shared = qx_impl::shared_scalars<numeric>::find(out.c);
    return true;
}

// --- conditions -------------------------------------------------------------

namespace {

int check_general(const test& t, runtime_type& rt) { return rt.eval_condition(t.root) ? 1 : 0; }

int check_expr(const test& t, runtime_type& rt) {
    value v;
    bool b;
    if ((*t.fast)(rt, v) && v.boolean(b)) [[likely]]
        return b;
    return -1;
}

template <class Test, bool Names>
int check_leaves(const test& t, runtime_type& rt) {
    return compare_leaves<Test, Names>(t, rt);
}

template <bool Names>
test::check_fn leaves_check(signal_types s) {
    switch (s) {
        case signal_types::less: return check_leaves<ordered<std::less<>>, Names>;
        case signal_types::greater: return check_leaves<ordered<std::greater<>>, Names>;
        case signal_types::less_equal: return check_leaves<ordered<std::less_equal<>>, Names>;
        case signal_types::greater_equal: return check_leaves<ordered<std::greater_equal<>>, Names>;
        case signal_types::equal: return check_leaves<equals<true>, Names>;
        case signal_types::not_equal: return check_leaves<equals<false>, Names>;
        default: return nullptr;
    }
}

// The check for n when it is name[r] or !name[r], into l and r; else nullptr.
test::check_fn element_check(const node* n, leaf& l, leaf& r) {
    const bool negated = signal_at(n) == signal_types::logic_not;
    // "!" is unary: its operand is on the right, with nothing on the left.
    if (negated && (n->left && n->left->data)) return nullptr;
    const node* a = negated ? unwrap(n->right) : n;
    if (signal_at(a) != signal_types::access || !is_name(unwrap(a->left)) || !leaf::of(a->right, r)) return nullptr;
    l.ref = name_ref::of(unwrap(a->left));
    return negated ? check_element<true> : check_element<false>;
}

}  // namespace

test::test(const node* n) : root(n), check(check_general) {
    if (tree_walk_only()) return;
    const node* top = unwrap(n);
    if (const check_fn f = element_check(top, l, r)) {
        check.store(f, std::memory_order_relaxed);
        return;
    }
    if (leaves_check<false>(signal_at(top)) && leaf::of(top->right, r) && leaf::of(top->left, l)) {
        const bool names = r.ref.at && l.ref.at;
        compares = signal_at(top);
        check.store(names ? leaves_check<true>(signal_at(top)) : leaves_check<false>(signal_at(top)),
                    std::memory_order_relaxed);
        return;
    }
    fast = compile(n, nodes);
    if (fast) check.store(check_expr, std::memory_order_relaxed);
}

bool test::general() const noexcept { return check.load(std::memory_order_relaxed) == check_general; }

bool test::missed(runtime_type& rt) const {
    if (misses.fetch_add(1, std::memory_order_relaxed) + 1 >= miss_limit)
        check.store(check_general, std::memory_order_relaxed);
    return rt.eval_condition(root);
}

// --- lines ------------------------------------------------------------------

namespace {

void run_general(const line& f, runtime_type& rt) { rt.eval_discarded(f.root); }

// name = value
void run_assign(const line& f, runtime_type& rt) {
    value v;
    if ((*f.source)(rt, v)) [[likely]] {
        const any& l = f.target.get(rt);
        if (store(l, v)) [[likely]]
            return;
    }
    f.missed(rt);
}

// a[i] = value, a an array and i an integer inside it.
void run_assign_element(const line& f, runtime_type& rt) {
    value v;
    if ((*f.source)(rt, v)) [[likely]] {
        value iv, av;
        if ((*f.index)(rt, iv)) {
            const numeric* i = iv.number();
            if (i && (*f.object)(rt, av) && av.k == kind::record && store_element(*av.rec, i, v)) [[likely]]
                return;
        }
    }
    f.missed(rt);
}

// name += value and its kin, on numbers.
template <numeric (*op)(const numeric&, const numeric&)>
void run_compound(const line& f, runtime_type& rt) {
    value v;
    if ((*f.source)(rt, v)) [[likely]] {
        if (const numeric* r = v.number()) [[likely]] {
            const any& l = f.target.get(rt);
            if (writable(l) && holds<numeric>(l)) [[likely]] {
                in_place::store_number(l, op(in_place::read_number(l), *r));
                return;
            }
        }
    }
    f.missed(rt);
}

// name = number constant
void run_assign_constant(const line& f, runtime_type& rt) {
    const any& l = f.target.get(rt);
    if (writable(l)) [[likely]] {
        // The constant's shared holder already: what "=" leaves.
        if (f.r.shared && l.content->data == f.r.shared) return;
        if (holds<numeric>(l)) [[likely]] {
            in_place::assign_number(l, f.r.c);
            return;
        }
    }
    f.missed(rt);
}

// name = name: "=" of one record into another, through the in-place step that
// the general "=" takes first (numbers and booleans, shared holders taken as
// it takes them); a temporary on the right, other types and a record that may
// not be written take the general path.
void run_assign_name(const line& f, runtime_type& rt) {
    const any& r = f.r.ref.get(rt);
    const any& l = f.target.get(rt);
    if (writable(l) && in_place::assign(l, r)) [[likely]]
        return;
    f.missed(rt);
}

// name = l op r, on names and number constants
template <numeric (*op)(const numeric&, const numeric&)>
void run_assign_leaves(const line& f, runtime_type& rt) {
    if (const numeric* b = f.r.number(rt)) [[likely]]
        if (const numeric* a = f.l.number(rt)) [[likely]] {
            const numeric v = op(*a, *b);
            const any& l = f.target.get(rt);
            if (writable(l) && holds<numeric>(l)) [[likely]] {
                in_place::assign_number(l, v);
                return;
            }
        }
    f.missed(rt);
}

// name = array[r], r a name (Name) or number constant: an integer inside the
// array. Two numbers of this core's holder are told by their vtables, which
// is the test in_place::assign makes by their types.
template <bool Name>
void run_assign_element_read(const line& f, runtime_type& rt) {
    const numeric* i = f.r.read<Name>(rt);
    if (const any* e = element_at(f.l.ref.get(rt), i)) [[likely]] {
        const any& l = f.target.get(rt);
        if (e->content && !e->content->is_rvalue && writable(l)) [[likely]] {
            if (vtable_at(l) == holder_vtable<numeric> && vtable_at(*e) == holder_vtable<numeric>) [[likely]] {
                l.unsafe_assign<numeric>(*e);
                return;
            }
            if (in_place::assign(l, *e)) return;
        }
    }
    f.missed(rt);
}

// name[r] = value, r a name or number constant: the same with the element
// reached without nodes.
void run_assign_named_element(const line& f, runtime_type& rt) {
    value v;
    if ((*f.source)(rt, v)) [[likely]] {
        const numeric* i = f.r.number(rt);
        if (store_element(f.target.get(rt), i, v)) [[likely]]
            return;
    }
    f.missed(rt);
}

// name[r] = name: the same with the value's record read without a node.
void run_assign_named_element_name(const line& f, runtime_type& rt) {
    value v;
    v.k = kind::record;
    v.rec = &f.l.ref.get(rt);
    const numeric* i = f.r.number(rt);
    if (store_element(f.target.get(rt), i, v)) [[likely]]
        return;
    f.missed(rt);
}

// name[r] = a number or boolean constant: the same without a node for it, the
// store made for the constant's kind.
template <kind K>
void run_assign_named_element_constant(const line& f, runtime_type& rt) {
    const numeric* i = f.r.number(rt);
    if (store_constant<K>(f.target.get(rt), i, f.fixed)) [[likely]]
        return;
    f.missed(rt);
}

// name += r and its kin, r a name or number constant
template <numeric (*op)(const numeric&, const numeric&)>
void run_compound_leaf(const line& f, runtime_type& rt) {
    if (compound_leaf<op>(f, rt)) [[likely]]
        return;
    f.missed(rt);
}

// ++name, name++ and their kin, their value dropped: the general step's checks.
template <int Step>
void run_step(const line& f, runtime_type& rt) {
    if (step_name<Step>(f, rt)) [[likely]]
        return;
    f.missed(rt);
}

// A number or boolean constant at n, into out.
bool constant_of(const node* n, value& out) {
    const any* v = constant_at(n);
    if (v && v->is<numeric>()) {
        out.k = kind::number;
        out.n = in_place::read_number(*v);
        return true;
    }
    if (v && v->is<bool>()) {
        out.k = kind::boolean;
        out.b = in_place::read_boolean(*v);
        return true;
    }
    return false;
}

}  // namespace

void line::missed(runtime_type& rt) const {
    if (misses.fetch_add(1, std::memory_order_relaxed) + 1 >= miss_limit)
        run.store(run_general, std::memory_order_relaxed);
    rt.eval_discarded(root);
}

line::line(const node* n) : root(n), run(run_general) {
    if (tree_walk_only() || !n || !n->data || n->data->type() != token_types::signal) return;
    if (element_step_form(*this, n)) return;
    const signal_types s = signal_at(n);
    run_fn fast = nullptr;
    switch (s) {
        case signal_types::increase:
        case signal_types::decrease: {
            // One side a name, the other an empty operand.
            if (!n->left || !n->right || !n->left->data == !n->right->data) return;
            const node* x = n->left->data ? n->left : n->right;
            if (!is_name(x)) return;
            target = name_ref::of(x);
            fast = s == signal_types::increase ? run_step<1> : run_step<-1>;
            is = s == signal_types::increase ? shape::increment : shape::decrement;
            break;
        }
        case signal_types::assign:
        case signal_types::add_assign:
        case signal_types::sub_assign:
        case signal_types::mul_assign: {
            if (is_name(n->left) && s != signal_types::assign && leaf::of(n->right, r)) {
                target = name_ref::of(n->left);
                fast = s == signal_types::add_assign   ? run_compound_leaf<numeric_add>
                       : s == signal_types::sub_assign ? run_compound_leaf<numeric_sub>
                                                       : run_compound_leaf<numeric_mul>;
                is = s == signal_types::add_assign   ? shape::add_leaf
                     : s == signal_types::sub_assign ? shape::sub_leaf
                                                     : shape::other;
                break;
            }
            if (is_name(n->left) && s == signal_types::assign) {
                const node* v = unwrap(n->right);
                const signal_types op = signal_at(v);
                if (leaf::of(v, r)) {
                    target = name_ref::of(n->left);
                    fast = r.ref.at ? run_assign_name : run_assign_constant;
                    break;
                }
                if (op == signal_types::access && leaf::of(v->right, r) && is_name(unwrap(v->left))) {
                    l.ref = name_ref::of(unwrap(v->left));
                    target = name_ref::of(n->left);
                    fast = r.ref.at ? run_assign_element_read<true> : run_assign_element_read<false>;
                    break;
                }
                if ((op == signal_types::add || op == signal_types::sub || op == signal_types::mul) &&
                    leaf::of(v->right, r) && leaf::of(v->left, l)) {
                    target = name_ref::of(n->left);
                    fast = op == signal_types::add   ? run_assign_leaves<numeric_add>
                           : op == signal_types::sub ? run_assign_leaves<numeric_sub>
                                                     : run_assign_leaves<numeric_mul>;
                    break;
                }
            }
            source = compile(n->right, nodes);
            if (!source) return;
            if (is_name(n->left)) {
                target = name_ref::of(n->left);
                fast = s == signal_types::assign       ? run_assign
                       : s == signal_types::add_assign ? run_compound<numeric_add>
                       : s == signal_types::sub_assign ? run_compound<numeric_sub>
                                                       : run_compound<numeric_mul>;
            } else if (s == signal_types::assign && signal_at(n->left) == signal_types::access &&
                       is_name(unwrap(n->left->left)) && leaf::of(n->left->right, r)) {
                target = name_ref::of(unwrap(n->left->left));
                if (is_name(unwrap(n->right))) {
                    l.ref = name_ref::of(unwrap(n->right));
                    fast = run_assign_named_element_name;
                    is = shape::element_name;
                    break;
                }
                fast = !constant_of(n->right, fixed)    ? run_assign_named_element
                       : fixed.k == kind::boolean ? run_assign_named_element_constant<kind::boolean>
                                                  : run_assign_named_element_constant<kind::number>;
                if (fast != run_assign_named_element) is = shape::element_constant;
            } else if (s == signal_types::assign && signal_at(n->left) == signal_types::access) {
                index = compile(n->left->right, nodes);
                object = index ? compile(n->left->left, nodes) : nullptr;
                if (!object) return;
                fast = run_assign_element;
            }
            break;
        }
        default:
            return;
    }
    if (fast) run.store(fast, std::memory_order_relaxed);
}

}  // namespace qx::compiled
