#include "statement/compiled/forms.h"

#include <cstdlib>
#include <functional>
#include <string_view>
#include <utility>

#include "quenscript/integer_ops.h"
#include "quenscript/value_types.h"
#include "runtime/eval/in_place.h"
#include "runtime/eval/leaf.h"
#include "runtime/layout.h"
#include "statement/compiled/append.h"
#include "statement/compiled/element_steps.h"
#include "statement/compiled/element_store.h"
#include "statement/compiled/member_store.h"
#include "statement/compiled/null_test.h"
#include "statement/compiled/select.h"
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

// The check of t's shape.
test::check_fn routine_of(const test& t) {
    using shape = test::shape;
    switch (t.is) {
        case shape::general: break;
        case shape::expr: return check_expr;
        case shape::element: return check_element<false>;
        case shape::not_element: return check_element<true>;
        case shape::leaves: return leaves_check<false>(t.compares);
        case shape::names: return leaves_check<true>(t.compares);
        case shape::name_integer: return name_integer_check(t.compares);
        case shape::text_equal:
        case shape::text_unequal:
        case shape::element_text_equal:
        case shape::element_text_unequal: return text_routine(t.is);
        case shape::null_equal:
        case shape::null_unequal:
        case shape::dot_null_equal:
        case shape::dot_null_unequal:
        case shape::arrow_null_equal:
        case shape::arrow_null_unequal: return null_routine(t.is);
    }
    return check_general;
}

// Its check on found records, or nullptr.
test::found_fn found_of(const test& t) {
    using shape = test::shape;
    switch (t.is) {
        case shape::element: return found_element<false>;
        case shape::not_element: return found_element<true>;
        case shape::leaves:
        case shape::names:
        case shape::name_integer: return leaves_found(t.compares);
        case shape::null_equal:
        case shape::null_unequal:
        case shape::dot_null_equal:
        case shape::dot_null_unequal:
        case shape::arrow_null_equal:
        case shape::arrow_null_unequal: return null_found(t.is);
        default: return nullptr;
    }
}

}  // namespace

bool test::name_with_integer() const noexcept {
    // compares is set only for a comparison of two leaves.
    return compares != signal_types::endline && l.ref.at && !r.ref.at && r.c.is_integer;
}

test::test(const node* n) : root(n), check(check_general) {
    is = select_test(*this, n);
    check.store(routine_of(*this), std::memory_order_relaxed);
    found = found_of(*this);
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
// A temporary (a new instance) is adopted here as parse_asi adopts it; a
// pointer that is no temporary (a member a call returned) is written into the
// name's record in place, as a name's is, out of line.
[[gnu::noinline]] bool store_evaluated(const any& l, const any& r) {
    return writable(l) && in_place::assign_record(l, r);
}
[[gnu::always_inline]] inline any assign_evaluated(runtime_type& rt, const node* n) {
    any rv = rt.parse_expr(n->right);
    any lv = rt.parse_expr(n->left);
    any::proxy* const rp = rv.content;
    any::proxy* const lp = lv.content;
    if (rp && lp) [[likely]] {
        if (rp->is_rvalue) {
            rp->is_rvalue = false;
            if (lp->is_rvalue || lp->protect_level > 0 || rp->protect_level > 0) [[unlikely]]
                in_place::throw_not_writable();
            std::swap(lp->data, rp->data);
            return lv;
        }
        if (store_evaluated(lv, rv)) return lv;
    }
    return runtime_type::parse_asi(std::move(lv), rv);
}
void run_assign_evaluated(const line& f, runtime_type& rt) {
    // What eval_discarded checks before the operator.
    qx_impl::check_stack();
    assign_evaluated(rt, f.root);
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
// it takes them), pointers written in place as well; a temporary on the
// right, other types and a record that may not be written take the general path.
// Anything but two numbers and a pointer's store that calls nothing, out of
// line so that those keep a frame of their own size.
[[gnu::noinline]] bool assign_other(const any& l, const any& r) {
    const void* w = core_word<pointer>();
    if (r.content && !r.content->is_rvalue && holder_word(l) == w && holder_word(r) == w &&
        r.content->protect_level <= 2) [[likely]] {
        in_place::assign_pointer(l, r);
        return true;
    }
    return in_place::assign_record(l, r);
}
template <class Names>
[[gnu::always_inline]] inline bool assign_name(const line& f, const Names& names) {
    const any& r = names.r(f);
    const any& l = names.target(f);
    if (!writable(l)) [[unlikely]]
        return false;
    if (r.content && !r.content->is_rvalue) [[likely]] {
        const void* w = holder_word(l);
        if (holder_word(r) == w) [[likely]] {
            if (w == core_word<numeric>()) [[likely]] {
                l.unsafe_assign<numeric>(r);
                return true;
            }
            if (w == core_word<pointer>() && r.content->protect_level <= 2 && in_place::assign_pointer_quick(l, r))
                return true;
        }
    }
    return assign_other(l, r);
}
void run_assign_name(const line& f, runtime_type& rt) {
    if (assign_name(f, by_lookup{rt})) [[likely]]
        return;
    f.missed(rt);
}
[[gnu::noinline]] bool assign_name_found(const line& f, const found_records& at) {
    return assign_name(f, by_records{at});
}
// The cases that call nothing apart, so that they run without a frame.
bool found_assign_name(const line& f, const found_records& at) {
    const any& l = *at.target;
    if (writable(l) && assign_calling_nothing(l, *at.r)) [[likely]]
        return true;
    return assign_name_found(f, at);
}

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
// Two numbers or pointers of this core's holders are told by their holders'
// first words (assign_by_words), which is the test in_place::assign_record
// makes by their types.
template <class Names>
[[gnu::always_inline]] inline bool assign_element_read(const line& f, const Names& names) {
    const numeric* i = names.r_number(f);
    if (const any* e = element_at(names.l(f), i)) [[likely]] {
        const any& l = names.target(f);
        if (e->content && !e->content->is_rvalue && writable(l)) [[likely]]
            return assign_by_words(l, *e) || in_place::assign_record(l, *e);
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
// Any other element read on found records: two pointers by their holders'
// words, else the whole step; out of line, so that a number's read keeps its
// small frame.
[[gnu::noinline]] bool element_read_other(const line& f, const found_records& at, const any& e) {
    const any& l = *at.target;
    if (e.content && writable(l) && assign_by_words(l, e)) [[likely]]
        return true;
    return element_read_found(f, at);
}
// On found records, the cases that call nothing (numbers and pointers)
// taken apart, so that they run without a frame. Anything else takes the
// whole step.
// Name: the index is a name (found_of_line).
template <bool Name>
bool found_assign_element_read(const line& f, const found_records& at) {
    // The array told by its type test's first half alone: anything else takes
    // the whole step.
    if (const any* e = element_at<true>(*at.l, f.r.quick_number_at<Name>(at.r))) [[likely]] {
        const any& l = *at.target;
        if (writable(l) && assign_calling_nothing(l, *e)) [[likely]]
            return true;
        return element_read_other(f, at, *e);
    }
    return element_read_found(f, at);
}

// name = o.m and name = p->m, o (or p, a pointer to it) a name holding an
// instance whose layout the member's identifier cached: the member's slot
// assigned from in place, as the general step's member read reaches it
// (leaf::member) and "=" takes it; anything else the general path's. Two
// numbers of this core's holder (no member function, then) are told by their
// holders' first words, as are two pointers (assign_by_words), which is the test
// in_place::assign_record makes by their types.
// name = o.size and its kin, o a library value (property_read): the
// property's number or element assigned as a node's value is.
[[gnu::noinline]] bool assign_property(const line& f, const any& o, const any& l) {
    const node* x = unwrap(f.root->right);
    value v;
    return property_read(o, x->right->data, v, &f.memo) && store(l, v);
}

template <bool Arrow, class Names>
[[gnu::always_inline]] inline bool assign_member(const line& f, const Names& names) {
    const any* o = &names.l(f);
    if constexpr (Arrow)
        if (!(o = qx::leaf::member_object(*o, true))) return false;
    const any* v = qx::leaf::instance_slot(*o, *f.member);
    if (!v) [[unlikely]]
        return assign_property(f, *o, names.target(f));
    if (!v->content) [[unlikely]]
        return false;
    const any& l = names.target(f);
    if (!writable(l)) [[unlikely]]
        return false;
    // A number or pointer is no member function.
    if (assign_by_words(l, *v)) [[likely]]
        return true;
    return !qx::leaf::holds_member_function(*v) && in_place::assign_record(l, *v);
}
template <bool Arrow>
void run_assign_member(const line& f, runtime_type& rt) {
    if (assign_member<Arrow>(f, by_lookup{rt})) [[likely]]
        return;
    f.missed(rt);
}
template <bool Arrow>
[[gnu::noinline]] bool assign_member_found(const line& f, const found_records& at) {
    return assign_member<Arrow>(f, by_records{at});
}
// On found records, the cases that call nothing apart, so that they run
// without a frame; the slot reached again by the whole step otherwise.
template <bool Arrow>
bool found_assign_member(const line& f, const found_records& at) {
    const any* o = at.l;
    if constexpr (Arrow) {
        // This core's pointer by its holder's first word; another holder
        // is the whole step's.
        if (!o->content || holder_word(*o) != core_word<pointer>()) [[unlikely]]
            return assign_member_found<Arrow>(f, at);
        o = &in_place::read_pointer(*o).target;
    }
    const any* v = qx::leaf::instance_slot(*o, *f.member);
    // A library value's property: the whole step's.
    if (!v) [[unlikely]]
        return assign_member_found<Arrow>(f, at);
    const any& l = *at.target;
    if (writable(l) && assign_calling_nothing(l, *v)) [[likely]]
        return true;
    return assign_member_found<Arrow>(f, at);
}
void run_assign_dot_member(const line& f, runtime_type& rt) { run_assign_member<false>(f, rt); }
void run_assign_arrow_member(const line& f, runtime_type& rt) { run_assign_member<true>(f, rt); }
bool found_assign_dot_member(const line& f, const found_records& at) { return found_assign_member<false>(f, at); }
bool found_assign_arrow_member(const line& f, const found_records& at) { return found_assign_member<true>(f, at); }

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

// The run step of a line's shape.
line::run_fn routine_of(line::shape s) {
    using shape = line::shape;
    switch (s) {
        case shape::general: break;
        case shape::dropped: return run_dropped;
        case shape::assign_evaluated: return run_assign_evaluated;
        case shape::increment: return run_increment;
        case shape::decrement: return run_decrement;
        case shape::add_leaf: return run_add_leaf;
        case shape::sub_leaf: return run_sub_leaf;
        case shape::mul_leaf: return run_mul_leaf;
        case shape::append: return run_append;
        case shape::element_increment:
        case shape::element_decrement:
        case shape::element_add:
        case shape::element_sub:
        case shape::element_mul:
        case shape::element_div:
        case shape::element_mod:
        case shape::element_pow: return element_step_routine(s);
        case shape::assign_constant: return run_assign_constant;
        case shape::assign_name: return run_assign_name;
        case shape::assign_element: return run_assign_element_read;
        case shape::assign_dot_member: return run_assign_dot_member;
        case shape::assign_arrow_member: return run_assign_arrow_member;
        case shape::assign_sum: return run_assign_sum;
        case shape::assign_difference: return run_assign_difference;
        case shape::assign_product: return run_assign_product;
        case shape::assign_value: return run_assign;
        case shape::add_value: return run_compound<numeric_add>;
        case shape::sub_value: return run_compound<numeric_sub>;
        case shape::mul_value: return run_compound<numeric_mul>;
        case shape::store_name: return run_assign_named_element_name;
        case shape::store_boolean: return run_assign_element_boolean;
        case shape::store_number: return run_assign_element_number;
        case shape::store_value: return run_assign_named_element;
        case shape::store_element: return run_assign_element;
        case shape::member_store: return run_member_store;
    }
    return run_general;
}

// The step of a line's shape on found records, or nullptr. The steps of
// operands that are all names skip the test for a constant.
line::found_fn found_of(const line& f) {
    using shape = line::shape;
    const bool names = f.r.ref.at && f.l.ref.at;
    switch (f.is) {
        case shape::assign_constant: return found_assign_constant;
        case shape::assign_name: return found_assign_name;
        case shape::assign_sum: return names ? found_assign_sum_of_names : found_assign_sum;
        case shape::assign_difference: return names ? found_assign_difference_of_names : found_assign_difference;
        case shape::assign_product: return names ? found_assign_product_of_names : found_assign_product;
        case shape::assign_element:
            return f.r.ref.at ? found_assign_element_read<true> : found_assign_element_read<false>;
        case shape::store_name: return found_assign_named_element_name;
        case shape::store_boolean: return found_assign_element_boolean;
        case shape::store_number: return found_assign_element_number;
        case shape::add_leaf: return found_add_leaf;
        case shape::sub_leaf: return found_sub_leaf;
        case shape::mul_leaf: return found_mul_leaf;
        case shape::assign_dot_member: return found_assign_dot_member;
        case shape::assign_arrow_member: return found_assign_arrow_member;
        case shape::increment: return found_increment;
        case shape::decrement: return found_decrement;
        case shape::member_store: return member_store_found(f);
        default: return nullptr;
    }
}

}  // namespace

bool line::general() const noexcept { return run.load(std::memory_order_relaxed) == run_general; }

void line::missed(runtime_type& rt) const {
    if (misses.fetch_add(1, std::memory_order_relaxed) + 1 >= miss_limit)
        run.store(run_general, std::memory_order_relaxed);
    rt.eval_discarded(root);
}

line::line(const node* n) : root(n), run(run_general) {
    is = select_line(*this, n);
    run.store(routine_of(is), std::memory_order_relaxed);
    found = found_of(*this);
}

}  // namespace qx::compiled
