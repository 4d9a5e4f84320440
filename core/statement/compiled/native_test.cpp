#include "statement/compiled/native_test.h"

#include <cstdint>
#include <string>

#include "quenscript/stack_guard.h"
#include "runtime/layout.h"
#include "statement/compiled/forms.h"
#include "statement/compiled/native_call.h"
#include "statement/struct_ns/member_call.h"

namespace qx::compiled {

namespace {

// A member call by `.`, the way library and module values are reached (`->`
// reaches instances, whose own tests call_test makes).
bool member_call(const node* n) noexcept {
    return signal_at(n) == signal_types::fcall && signal_at(n->left) == signal_types::dot;
}

// Whether the member call n is made on `this`.
bool on_this(const node* n) noexcept {
    const node* r = n->left->left;
    return is_name(r) && static_cast<const token_id*>(r->data)->id.name == "this";
}

// Misses of a script member's own test before the node stops asking it.
constexpr std::uint8_t script_miss_limit = 8;

// The call's answer as a boolean: an instance's member function's own
// answer while it gives one (member_condition_for, as call_test asks it),
// else the call's value. Negate: the condition is `!` of the call.
struct call_condition final : expr {
    const node* call;
    member_condition_fn script;
    native_condition_fn native;
    mutable std::uint8_t script_misses = 0;
    bool negate;

    call_condition(const node* c, bool neg) noexcept
        : expr(eval_call), call(c), script(member_condition_for(c)), native(native_condition_for(c)), negate(neg) {}

    static bool eval_call(const expr& e, runtime_type& rt, value& out) {
        const auto& t = static_cast<const call_condition&>(e);
        out.k = kind::boolean;
        // What the operator's handler checks before its operand.
        if (t.negate) qx_impl::check_stack();
        if (t.script && __atomic_load_n(&t.script_misses, __ATOMIC_RELAXED) < script_miss_limit) {
            if (const int answer = t.script(rt, t.call); answer >= 0) [[likely]] {
                out.b = (answer != 0) != t.negate;
                return true;
            }
            __atomic_store_n(&t.script_misses, t.script_misses + 1, __ATOMIC_RELAXED);
        }
        any v;
        if (t.native) {
            if (const int answer = t.native(rt, t.call, v); answer >= 0) [[likely]] {
                out.b = (answer != 0) != t.negate;
                return true;
            }
        } else {
            v = rt.eval_node(t.call);
        }
        if (v.is<bool>()) [[likely]] {
            out.b = v.unsafe_cval<bool>() != t.negate;
            return true;
        }
        // The general condition's error for any other value.
        out.b = t.negate ? runtime_type::parse_not(v).const_val<bool>() : v.const_val<bool>();
        return true;
    }
};

// The call compared with a text constant: the call's text compared by its
// bytes, anything else by the operator, the operands as the general
// condition evaluates them (the constant side has no effects to order).
struct call_text final : expr {
    const node* call;
    const any* text;
    bool call_left;
    bool want;

    call_text(const node* c, const any* t, bool left, bool w) noexcept
        : expr(eval_text), call(c), text(t), call_left(left), want(w) {}

    static bool eval_text(const expr& e, runtime_type& rt, value& out) {
        const auto& t = static_cast<const call_text&>(e);
        // What the dispatcher checks before any operand.
        qx_impl::check_stack();
        const any v = rt.eval_node(t.call);
        out.k = kind::boolean;
        if (v.is<std::string>()) [[likely]] {
            out.b = (v.unsafe_cval<std::string>() == t.text->unsafe_cval<std::string>()) == t.want;
            return true;
        }
        const any& lv = t.call_left ? v : *t.text;
        const any& rv = t.call_left ? *t.text : v;
        out.b = (t.want ? runtime_type::parse_equ(lv, rv) : runtime_type::parse_neq(lv, rv)).const_val<bool>();
        return true;
    }
};

const any* text_constant(const node* n) noexcept {
    const any* v = constant_at(n);
    return v && v->is<std::string>() ? v : nullptr;
}

}  // namespace

const expr* native_test(const node* n, arena& nodes) {
    if (member_layouts_off() || tree_walk_only()) return nullptr;
    n = unwrap(n);
    if (member_call(n)) {
        // `this` is an instance: a call on it is call_test's alone.
        if (on_this(n)) return nullptr;
        return nodes.make<call_condition>(n, false);
    }
    const signal_types s = signal_at(n);
    if (s == signal_types::logic_not) {
        // "!" is unary: its operand is on the right, with nothing on the left.
        if (n->left && n->left->data) return nullptr;
        const node* c = unwrap(n->right);
        if (!member_call(c)) return nullptr;
        return nodes.make<call_condition>(c, true);
    }
    if (s != signal_types::equal && s != signal_types::not_equal) return nullptr;
    const bool want = s == signal_types::equal;
    if (const any* text = text_constant(n->right); text && member_call(unwrap(n->left)))
        return nodes.make<call_text>(unwrap(n->left), text, true, want);
    if (const any* text = text_constant(n->left); text && member_call(unwrap(n->right)))
        return nodes.make<call_text>(unwrap(n->right), text, false, want);
    return nullptr;
}

}  // namespace qx::compiled
