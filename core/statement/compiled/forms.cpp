#include "statement/compiled/forms.h"

#include <cstdlib>
#include <functional>
#include <string_view>

#include "quenscript/integer_ops.h"
#include "quenscript/value_types.h"
#include "runtime/eval/in_place.h"
#include "runtime/eval/leaf.h"
#include "runtime/layout.h"
#include "statement/compiled/append.h"
#include "statement/compiled/element_steps.h"
#include "statement/compiled/element_store.h"
#include "statement/compiled/text_test.h"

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

// The comparison of two integers, as Test answers it for two integer numbers.
template <class Test>
struct integer_test;
template <class Cmp>
struct integer_test<ordered<Cmp>> {
    static bool of(std::int64_t a, std::int64_t b) noexcept { return Cmp{}(a, b); }
};
template <bool Want>
struct integer_test<equals<Want>> {
    static bool of(std::int64_t a, std::int64_t b) noexcept { return (a == b) == Want; }
};

// A name compared with an integer constant (n < 2): an integer in this core's
// holder, in the scope its name was fixed to, compared here, without saving a
// register; anything else (another type or holder, a name not where it was)
// as check_leaves takes it, which reads the constant first, as this does.
template <class Test>
int check_name_integer(const test& t, runtime_type& rt) {
    if (const numeric* a = fixed_name_integer(t.l.ref, rt)) [[likely]]
        return integer_test<Test>::of(a->value.i, t.r.c.value.i);
    return check_leaves<Test, false>(t, rt);
}

template <class Test>
[[gnu::noinline]] int found_leaves_whole(const test& t, const found_records& at) {
    return compare_found<Test>(t, at);
}
// Two integers in this core's holders (or constants) compared here, without
// the frame of the whole comparison, which takes anything else.
template <class Test>
int found_leaves(const test& t, const found_records& at) {
    const numeric* b = t.r.quick_number_at(at.r);
    const numeric* a = b ? t.l.quick_number_at(at.l) : nullptr;
    if (a && a->is_integer && b->is_integer) [[likely]]
        return Test{}(*a, *b);
    return found_leaves_whole<Test>(t, at);
}

struct found_pick {
    template <class Test>
    static test::found_fn of() noexcept { return found_leaves<Test>; }
};
template <bool Names>
struct check_pick {
    template <class Test>
    static test::check_fn of() noexcept { return check_leaves<Test, Names>; }
};
struct name_integer_pick {
    template <class Test>
    static test::check_fn of() noexcept { return check_name_integer<Test>; }
};

test::found_fn leaves_found(signal_types s) { return by_comparison(s, found_pick{}); }

template <bool Names>
test::check_fn leaves_check(signal_types s) {
    return by_comparison(s, check_pick<Names>{});
}

test::check_fn name_integer_check(signal_types s) { return by_comparison(s, name_integer_pick{}); }

// name[r] and !name[r] at the records found for them: what check_element
// (element_store.h) answers.
template <bool Not>
int found_element(const test& t, const found_records& at) {
    const any* e = element_at(*at.l, t.r.number_at(at.r));
    if (e && holds<bool>(*e)) [[likely]]
        return in_place::read_boolean(*e) != Not;
    return -1;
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

test::found_fn element_found(test::check_fn f) {
    return f == check_element<true> ? found_element<true> : found_element<false>;
}

}  // namespace

bool test::name_with_integer() const noexcept {
    // compares is set only for a comparison of two leaves.
    return compares != signal_types::endline && l.ref.at && !r.ref.at && r.c.is_integer;
}

test::test(const node* n) : root(n), check(check_general) {
    if (tree_walk_only()) return;
    const node* top = unwrap(n);
    if (const check_fn f = element_check(top, l, r)) {
        check.store(f, std::memory_order_relaxed);
        found = element_found(f);
        return;
    }
    if (leaves_check<false>(signal_at(top)) && leaf::of(top->right, r) && leaf::of(top->left, l)) {
        const bool names = r.ref.at && l.ref.at;
        compares = signal_at(top);
        check.store(names                                ? leaves_check<true>(signal_at(top))
                    : name_with_integer()                        ? name_integer_check(signal_at(top))
                                                           : leaves_check<false>(signal_at(top)),
                    std::memory_order_relaxed);
        found = leaves_found(signal_at(top));
        return;
    }
    if (const check_fn f = text_check(top, *this)) {
        check.store(f, std::memory_order_relaxed);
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

// An expression with no step of its own in eval_discarded (a call, a member
// call, ...): evaluated as it evaluates it, its value dropped.
// It has no miss: a line made so keeps to it.
void run_dropped(const line& f, runtime_type& rt) { rt.eval_node(f.root); }

// name = an expression no form takes, which its in-place step turns away
// without reading anything: the operator's general path, the right side
// first, then the name through its own node, then parse_asi; what it gives
// dropped after both operands, as the operator's handler drops it.
[[gnu::always_inline]] inline any assign_evaluated(runtime_type& rt, const node* n) {
    any rv = rt.parse_expr(n->right);
    any lv = rt.parse_expr(n->left);
    return runtime_type::parse_asi(std::move(lv), rv);
}
void run_assign_evaluated(const line& f, runtime_type& rt) {
    // What eval_discarded checks before the operator.
    qx_impl::check_stack();
    assign_evaluated(rt, f.root);
}
// Whether leaf::value gives nothing for n (so the in-place step reads no
// operand): no name, constant, member read or empty node.
bool no_leaf(const node* n) {
    if (!n || !n->data) return false;
    const token_types t = n->data->type();
    if (t == token_types::id || t == token_types::value) return false;
    if (t != token_types::signal) return true;
    const signal_types s = signal_at(n);
    return s != signal_types::dot && s != signal_types::arrow;
}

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

// Each fast step below is written once for both ways to its names (by_lookup,
// by_records): its run function counts a miss and takes the general path, its
// found function answers false.
#define QX_FORM_WAYS(name, step)                                            \
    void run_##name(const line& f, runtime_type& rt) {                      \
        if (step(f, by_lookup{rt})) [[likely]]                              \
            return;                                                         \
        f.missed(rt);                                                       \
    }                                                                       \
    bool found_##name(const line& f, const found_records& at) { return step(f, by_records{at}); }

// name = number constant
template <class Names>
[[gnu::always_inline]] inline bool assign_constant(const line& f, const Names& names) {
    const any& l = names.target(f);
    if (writable(l)) [[likely]] {
        // The constant's shared holder already: what "=" leaves.
        if (f.r.shared && l.content->data == f.r.shared) return true;
        if (holds<numeric>(l)) [[likely]] {
            in_place::assign_number(l, f.r.c);
            return true;
        }
    }
    return false;
}
void run_assign_constant(const line& f, runtime_type& rt) {
    if (assign_constant(f, by_lookup{rt})) [[likely]]
        return;
    f.missed(rt);
}
[[gnu::noinline]] bool assign_constant_found(const line& f, const found_records& at) {
    return assign_constant(f, by_records{at});
}
// The first case apart, so that it runs without the rest's frame.
bool found_assign_constant(const line& f, const found_records& at) {
    const any& l = *at.target;
    if (writable(l) && f.r.shared && l.content->data == f.r.shared) [[likely]]
        return true;
    return assign_constant_found(f, at);
}

// name = name: "=" of one record into another, through the in-place step that
// the general "=" takes first (numbers and booleans, shared holders taken as
// it takes them); a temporary on the right, other types and a record that may
// not be written take the general path.
template <class Names>
[[gnu::always_inline]] inline bool assign_name(const line& f, const Names& names) {
    const any& r = names.r(f);
    const any& l = names.target(f);
    return writable(l) && in_place::assign(l, r);
}
QX_FORM_WAYS(assign_name, assign_name)

// name = l op r, on names and number constants
template <numeric (*op)(const numeric&, const numeric&), class Names>
[[gnu::always_inline]] inline bool assign_leaves(const line& f, const Names& names) {
    if (const numeric* b = names.r_number(f)) [[likely]]
        if (const numeric* a = names.l_number(f)) [[likely]] {
            const numeric v = op(*a, *b);
            const any& l = names.target(f);
            if (writable(l) && holds<numeric>(l)) [[likely]] {
                in_place::assign_number(l, v);
                return true;
            }
        }
    return false;
}
template <numeric (*op)(const numeric&, const numeric&)>
void run_assign_leaves(const line& f, runtime_type& rt) {
    if (assign_leaves<op>(f, by_lookup{rt})) [[likely]]
        return;
    f.missed(rt);
}
template <numeric (*op)(const numeric&, const numeric&)>
[[gnu::noinline]] bool assign_leaves_found(const line& f, const found_records& at) {
    return assign_leaves<op>(f, by_records{at});
}
// The same on found records, two integers into a number record of this core's
// holder taken apart, so that it runs without a frame: written where it is,
// or, for a record holding a shared holder, given the result's shared holder,
// which is what assign_number leaves (unsafe_set: new_holder finds it, and the
// old one, shared too, needs no kill). Anything else takes the whole step.
// Names: l and r are both names (found_of_line).
template <numeric (*op)(const numeric&, const numeric&), bool Names = false>
bool found_assign_leaves(const line& f, const found_records& at) {
    const numeric* b = f.r.quick_number_at<Names>(at.r);
    const numeric* a = b ? f.l.quick_number_at<Names>(at.l) : nullptr;
    const any& l = *at.target;
    if (a && a->is_integer && b->is_integer && writable(l) && holder_word(l) == core_word<numeric>()) [[likely]] {
        using shared = qx_impl::shared_scalars<numeric>;
        auto* h = static_cast<any::holder<numeric>*>(l.content->data);
        const std::int64_t v = integer_op<op>(a->value.i, b->value.i);
        if (!h->marked()) [[likely]] {
            h->held = numeric(v);
            return true;
        }
        if (any::holder<numeric>* s = shared::find_integer(v); s && shared::owns(h)) {
            l.content->data = s;
            return true;
        }
    }
    return assign_leaves_found<op>(f, at);
}
#define QX_LEAVES_WAYS(name, op)                                                      \
    void run_##name(const line& f, runtime_type& rt) { run_assign_leaves<op>(f, rt); } \
    bool found_##name(const line& f, const found_records& at) { return found_assign_leaves<op>(f, at); } \
    bool found_##name##_of_names(const line& f, const found_records& at) { return found_assign_leaves<op, true>(f, at); }
QX_LEAVES_WAYS(assign_sum, numeric_add)
QX_LEAVES_WAYS(assign_difference, numeric_sub)
QX_LEAVES_WAYS(assign_product, numeric_mul)
#undef QX_LEAVES_WAYS

// name = array[r], r a name or number constant: an integer inside the array.
// Two numbers of this core's holder are told by their holders' first words,
// which is the test in_place::assign makes by their types.
template <class Names>
[[gnu::always_inline]] inline bool assign_element_read(const line& f, const Names& names) {
    const numeric* i = names.r_number(f);
    if (const any* e = element_at(names.l(f), i)) [[likely]] {
        const any& l = names.target(f);
        if (e->content && !e->content->is_rvalue && writable(l)) [[likely]] {
            if (holder_word(l) == core_word<numeric>() && holder_word(*e) == core_word<numeric>()) [[likely]] {
                l.unsafe_assign<numeric>(*e);
                return true;
            }
            return in_place::assign(l, *e);
        }
    }
    return false;
}
void run_assign_element_read(const line& f, runtime_type& rt) {
    if (assign_element_read(f, by_lookup{rt})) [[likely]]
        return;
    f.missed(rt);
}
[[gnu::noinline]] bool element_read_found(const line& f, const found_records& at) {
    return assign_element_read(f, by_records{at});
}
// On found records, the two cases of unsafe_assign that write nothing but a
// number taken apart, so that they run without a frame: the element's shared
// holder held already, or two private holders. Anything else takes the whole step.
// Name: the index is a name (found_of_line).
template <bool Name>
bool found_assign_element_read(const line& f, const found_records& at) {
    // The array told by its type test's first half alone: anything else takes
    // the whole step.
    if (const any* e = element_at<true>(*at.l, f.r.quick_number_at<Name>(at.r))) [[likely]] {
        const any& l = *at.target;
        if (e->content && !e->content->is_rvalue && writable(l) && holder_word(l) == core_word<numeric>() &&
            holder_word(*e) == core_word<numeric>()) [[likely]] {
            const auto* rh = static_cast<const any::holder<numeric>*>(e->content->data);
            auto* h = static_cast<any::holder<numeric>*>(l.content->data);
            if (rh->marked()) {
                if (rh == h) return true;
            } else if (!h->marked()) {
                h->held = rh->held;
                return true;
            }
        }
    }
    return element_read_found(f, at);
}

// name = o.m and name = p->m, o (or p, a pointer to it) a name holding an
// instance whose layout the member's identifier cached: the member's slot
// assigned from in place, as the general step's member read reaches it
// (leaf::member) and "=" takes it; anything else the general path's. Two
// numbers of this core's holder (no member function, then) are told by their
// holders' first words, which is the test in_place::assign makes by their types.
template <bool Arrow, class Names>
[[gnu::always_inline]] inline bool assign_member(const line& f, const Names& names) {
    const any* o = &names.l(f);
    if constexpr (Arrow)
        if (!(o = qx::leaf::member_object(*o, true))) return false;
    const any* v = qx::leaf::instance_slot(*o, *f.member);
    if (!v || !v->content) [[unlikely]]
        return false;
    const any& l = names.target(f);
    if (!writable(l)) [[unlikely]]
        return false;
    if (holder_word(l) == core_word<numeric>() && holder_word(*v) == core_word<numeric>() && !v->content->is_rvalue)
        [[likely]] {
        l.unsafe_assign<numeric>(*v);
        return true;
    }
    return !qx::leaf::holds_member_function(*v) && in_place::assign(l, *v);
}
QX_FORM_WAYS(assign_dot_member, (assign_member<false>))
QX_FORM_WAYS(assign_arrow_member, (assign_member<true>))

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
template <class Names>
[[gnu::always_inline]] inline bool assign_named_element_name(const line& f, const Names& names) {
    value v;
    v.k = kind::record;
    v.b = false;
    v.rec = &names.l(f);
    const numeric* i = names.r_number(f);
    return store_element(names.target(f), i, v);
}
QX_FORM_WAYS(assign_named_element_name, assign_named_element_name)

// name[r] = a number or boolean constant: the same without a node for it, the
// store made for the constant's kind.
template <kind K, class Names>
[[gnu::always_inline]] inline bool assign_named_element_constant(const line& f, const Names& names) {
    const numeric* i = names.r_number(f);
    return store_constant<K>(names.target(f), i, f.fixed);
}
QX_FORM_WAYS(assign_element_boolean, assign_named_element_constant<kind::boolean>)
QX_FORM_WAYS(assign_element_number, assign_named_element_constant<kind::number>)

// name += r and its kin, r a name or number constant
QX_FORM_WAYS(add_leaf, compound_leaf<numeric_add>)
QX_FORM_WAYS(sub_leaf, compound_leaf<numeric_sub>)
QX_FORM_WAYS(mul_leaf, compound_leaf<numeric_mul>)

// ++name, name++ and their kin, their value dropped: the general step's checks.
QX_FORM_WAYS(increment, step_name<1>)
QX_FORM_WAYS(decrement, step_name<-1>)

#undef QX_FORM_WAYS

// The found function of a fast run function, or nullptr.
line::found_fn found_of(line::run_fn f) {
    static constexpr struct {
        line::run_fn run;
        line::found_fn found;
    } ways[] = {
        {run_assign_constant, found_assign_constant},
        {run_assign_name, found_assign_name},
        {run_assign_sum, found_assign_sum},
        {run_assign_difference, found_assign_difference},
        {run_assign_product, found_assign_product},
        {run_assign_element_read, found_assign_element_read<false>},
        {run_assign_named_element_name, found_assign_named_element_name},
        {run_assign_element_boolean, found_assign_element_boolean},
        {run_assign_element_number, found_assign_element_number},
        {run_add_leaf, found_add_leaf},
        {run_sub_leaf, found_sub_leaf},
        {run_mul_leaf, found_mul_leaf},
        {run_assign_dot_member, found_assign_dot_member},
        {run_assign_arrow_member, found_assign_arrow_member},
        {run_increment, found_increment},
        {run_decrement, found_decrement},
    };
    for (const auto& w : ways)
        if (w.run == f) return w.found;
    return nullptr;
}

// The same for the line f: the steps of operands that are all names skip the
// test for a constant.
line::found_fn found_of_line(const line& f, line::run_fn run) {
    if (f.r.ref.at && run == run_assign_element_read) return found_assign_element_read<true>;
    if (f.r.ref.at && f.l.ref.at) {
        if (run == run_assign_sum) return found_assign_sum_of_names;
        if (run == run_assign_difference) return found_assign_difference_of_names;
        if (run == run_assign_product) return found_assign_product_of_names;
    }
    return found_of(run);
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

bool line::general() const noexcept { return run.load(std::memory_order_relaxed) == run_general; }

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
            fast = s == signal_types::increase ? run_increment : run_decrement;
            is = s == signal_types::increase ? shape::increment : shape::decrement;
            break;
        }
        case signal_types::assign:
        case signal_types::add_assign:
        case signal_types::sub_assign:
        case signal_types::mul_assign: {
            if (s == signal_types::add_assign && (fast = append_form(*this, n))) break;
            if (is_name(n->left) && s != signal_types::assign && leaf::of(n->right, r)) {
                target = name_ref::of(n->left);
                fast = s == signal_types::add_assign   ? run_add_leaf
                       : s == signal_types::sub_assign ? run_sub_leaf
                                                       : run_mul_leaf;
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
                    fast = run_assign_element_read;
                    break;
                }
                // The reference for tests reads members by name.
                if ((op == signal_types::dot || op == signal_types::arrow) && is_name(unwrap(v->left)) &&
                    is_name(v->right) && !member_layouts_off()) {
                    l.ref = name_ref::of(unwrap(v->left));
                    member = &static_cast<token_id*>(v->right->data)->id;
                    target = name_ref::of(n->left);
                    fast = op == signal_types::dot ? run_assign_dot_member : run_assign_arrow_member;
                    break;
                }
                if ((op == signal_types::add || op == signal_types::sub || op == signal_types::mul) &&
                    leaf::of(v->right, r) && leaf::of(v->left, l)) {
                    target = name_ref::of(n->left);
                    fast = op == signal_types::add   ? run_assign_sum
                           : op == signal_types::sub ? run_assign_difference
                                                     : run_assign_product;
                    break;
                }
            }
            source = compile(n->right, nodes);
            if (!source) {
                if (s == signal_types::assign && is_name(n->left) && no_leaf(n->right))
                    run.store(run_assign_evaluated, std::memory_order_relaxed);
                return;
            }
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
                       : fixed.k == kind::boolean ? run_assign_element_boolean
                                                  : run_assign_element_number;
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
            // eval_discarded takes anything else to parse_expr.
            run.store(run_dropped, std::memory_order_relaxed);
            return;
    }
    if (!fast) return;
    run.store(fast, std::memory_order_relaxed);
    found = found_of_line(*this, fast);
}

}  // namespace qx::compiled
