#include "statement/compiled/null_test.h"

#include "runtime/eval/leaf.h"
#include "runtime/layout.h"

namespace qx::compiled {

namespace {

using shape = test::shape;

// Where the operand is read: a name, o.m or p->m.
enum class read_at : std::uint8_t { name, dot, arrow };

// The null literal at n (a null pointer constant).
bool is_null(const node* n) {
    const any* v = constant_at(n);
    return v && holder_word(*v) == core_word<pointer>() && !v->unsafe_cval<pointer>().target.content;
}

// The record the operand reads, with o (or p) the record of its name; nullptr
// for what the general read would refuse (another layout, a pointer that is
// none or a module's, a protected instance). A member function's slot is read
// too: null_answer turns its callable away, and the general read binds it.
template <read_at P>
[[gnu::always_inline]] inline const any* operand(const test& t, const any& base) noexcept {
    if constexpr (P == read_at::name) {
        return &base;
    } else if constexpr (P == read_at::dot) {
        return qx::leaf::instance_slot(base, *t.member);
    } else {
        if (!base.content || holder_word(base) != core_word<pointer>()) [[unlikely]]
            return nullptr;
        return qx::leaf::instance_slot(base.unsafe_cval<pointer>().target, *t.member);
    }
}

template <read_at P, bool Equal>
[[gnu::always_inline]] inline int answer(const test& t, const any& base) noexcept {
    const any* v = operand<P>(t, base);
    // An empty member slot is left to the general read too.
    if (!v || (P != read_at::name && !v->content)) [[unlikely]]
        return -1;
    const int r = null_answer(*v);
    if (r < 0) [[unlikely]]
        return -1;
    return Equal ? r : !r;
}

template <read_at P, bool Equal>
int check_null(const test& t, runtime_type& rt) {
    return answer<P, Equal>(t, t.l.ref.get(rt));
}

template <read_at P, bool Equal>
int found_null(const test& t, const found_records& at) {
    return answer<P, Equal>(t, *at.l);
}

}  // namespace

test::shape null_shape(test& t, const node* n) {
    const signal_types s = signal_at(n);
    if (s != signal_types::equal && s != signal_types::not_equal) return shape::general;
    const node* x = unwrap(n->left);
    if (!is_null(n->right)) {
        if (!is_null(n->left)) return shape::general;
        x = unwrap(n->right);
    }
    const bool equal = s == signal_types::equal;
    if (is_name(x)) {
        t.l.ref = name_ref::of(x);
        return equal ? shape::null_equal : shape::null_unequal;
    }
    // The reference for tests reads members by name.
    const signal_types m = signal_at(x);
    if ((m != signal_types::dot && m != signal_types::arrow) || !is_name(unwrap(x->left)) || !is_name(x->right) ||
        member_layouts_off())
        return shape::general;
    t.l.ref = name_ref::of(unwrap(x->left));
    t.member = &static_cast<token_id*>(x->right->data)->id;
    if (m == signal_types::dot) return equal ? shape::dot_null_equal : shape::dot_null_unequal;
    return equal ? shape::arrow_null_equal : shape::arrow_null_unequal;
}

test::check_fn null_routine(test::shape s) {
    switch (s) {
        case shape::null_equal: return check_null<read_at::name, true>;
        case shape::null_unequal: return check_null<read_at::name, false>;
        case shape::dot_null_equal: return check_null<read_at::dot, true>;
        case shape::dot_null_unequal: return check_null<read_at::dot, false>;
        case shape::arrow_null_equal: return check_null<read_at::arrow, true>;
        case shape::arrow_null_unequal: return check_null<read_at::arrow, false>;
        default: return nullptr;
    }
}

test::found_fn null_found(test::shape s) {
    switch (s) {
        case shape::null_equal: return found_null<read_at::name, true>;
        case shape::null_unequal: return found_null<read_at::name, false>;
        case shape::dot_null_equal: return found_null<read_at::dot, true>;
        case shape::dot_null_unequal: return found_null<read_at::dot, false>;
        case shape::arrow_null_equal: return found_null<read_at::arrow, true>;
        case shape::arrow_null_unequal: return found_null<read_at::arrow, false>;
        default: return nullptr;
    }
}

}  // namespace qx::compiled
