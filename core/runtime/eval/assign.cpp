// Assignment, compound assignment, link assignment, increment and decrement.
#include "quenscript/integer_ops.h"
#include "quenscript/stack_guard.h"
#include "runtime/eval/assign_step.h"
#include "runtime/layout.h"
#include "runtime/runtime.h"

namespace qx {

namespace {

using in_place::check_writable;

// Steps the number in place; gives the number it was (postfix) or is now
// (prefix), which only the caller that keeps the result makes a record of.
template <int Step>
numeric step_in_place(const any& l, const any& r, const char* name) {
    const bool postfix = l.has_value() && !r.has_value();
    const bool prefix = !l.has_value() && r.has_value();
    if (!postfix && !prefix) throw runtime_error(std::string("Unsupported operator operations(") + name + ").");
    const any& v = postfix ? l : r;
    const numeric before = v.const_val<numeric>();
    if (v.content->protect_level > qx_impl::write_limit) throw qv::error("E000K");
    const numeric after = numeric_add(before, numeric(Step));
    v.unsafe_store<numeric>(after);
    return postfix ? before : after;
}

template <int Step>
any step_number(const any& l, const any& r, const char* name) {
    return any::make<numeric>(step_in_place<Step>(l, r, name));
}

// "+=" whose value nobody reads and whose in-place step did not fit (mostly a
// call on the right: total += f(x)): the general operator's order, right then
// left, with the left read in place when it is a leaf (a read changes nothing,
// or fails as the general read does), then its step on the two.
[[gnu::noinline]] void discard_add(runtime_type& rt, const runtime_type::node* n) {
    const any rv = rt.parse_expr(n->right);
    if (const any* lv = leaf::value(rt, n->left)) {
        if (in_place::number<numeric_add>(*lv, rv)) return;
        runtime_type::parse_addasi(*lv, rv);
        return;
    }
    runtime_type::parse_addasi(rt.parse_expr(n->left), rv);
}

}  // namespace

// The new content r (a fresh plain record) moves into l's record.
any runtime_type::store_result(any l, any r) {
    check_writable(l);
    std::swap(l.content->data, r.content->data);
    return l;
}

any runtime_type::assign_general(any l, const any& r) {
    any c = qx::copy(r);
    l.swap(c, true);
    return l;
}

any runtime_type::parse_asi(any l, const any& r) {
    if (in_place::assign(l, r)) return l;
    // A temporary on the right (a new object, a call's result) is adopted, not
    // copied: what assign_general does, without the handle it takes on it. The
    // old content goes with the temporary's record, when its last handle does.
    any::proxy* const rp = r.content;
    any::proxy* const lp = l.content;
    if (rp && lp && rp->is_rvalue) [[likely]] {
        rp->is_rvalue = false;
        if (lp->is_rvalue || lp->protect_level > 0 || rp->protect_level > 0) [[unlikely]]
            throw qv::error("E000J");
        std::swap(lp->data, rp->data);
        return l;
    }
    return assign_general(std::move(l), r);
}

any runtime_type::parse_addasi(any l, const any& r) {
    if (in_place::number<numeric_add>(l, r)) return l;
    if (l.is<std::string>() && r.has_value()) {
        if (in_place::text(l, r)) return l;
        // The text first, as the sum would: its failure comes before a refusal
        // of l, and r may be l itself.
        std::string text = r.to_string();
        check_writable(l);
        if (!l.is<std::string>()) return store_result(l, parse_add(l, any::make<std::string>(std::move(text))));
        l.unsafe_val<std::string>() += text;
        return l;
    }
    return store_result(l, parse_add(l, r));
}
any runtime_type::parse_subasi(any l, const any& r) {
    if (in_place::number<numeric_sub>(l, r)) return l;
    return store_result(l, parse_sub(l, r));
}
any runtime_type::parse_mulasi(any l, const any& r) {
    if (in_place::number<numeric_mul>(l, r)) return l;
    return store_result(l, parse_mul(l, r));
}
any runtime_type::parse_divasi(any l, const any& r) { return store_result(l, parse_div(l, r)); }
any runtime_type::parse_modasi(any l, const any& r) { return store_result(l, parse_mod(l, r)); }
any runtime_type::parse_powasi(any l, const any& r) { return store_result(l, parse_pow(l, r)); }

any runtime_type::parse_lnkasi(const node* l, const any& r) {
    if (!l) throw qv::error("E000E");
    token_base* tok = l->data;
    if (tok && tok->type() == token_types::id)
        return parse_lnkasi(name_at(l), r);
    if (tok && tok->type() == token_types::signal) {
        signal_types s = static_cast<token_signal*>(tok)->signal;
        if (s == signal_types::dot) {
            any object = parse_expr(l->left);
            return parse_lnkasi(parse_dot_lhs(object, l->right ? l->right->data : nullptr), r);
        }
        if (s == signal_types::access) {
            any index = parse_expr(l->right);
            any object = parse_expr(l->left);
            return parse_lnkasi(parse_access_lhs(object, index), r);
        }
    }
    throw runtime_error("Unexpected left operand in link assign expression.");
}

any runtime_type::parse_lnkasi(any& slot, const any& r) {
    // A record bound into a slot is no temporary any more: a later store into
    // the slot must not move its content away.
    if (r.content) r.content->is_rvalue = false;
    if (slot.content != r.content) slot = r;
    return r;
}

any runtime_type::parse_inc(const any& l, const any& r) { return step_number<1>(l, r, "Inc"); }
any runtime_type::parse_dec(const any& l, const any& r) { return step_number<-1>(l, r, "Dec"); }

void runtime_type::eval_discarded(const node* n) {
    token_base* tok = n ? n->data : nullptr;
    if (tok && tok->type() == token_types::signal) {
        const signal_types s = static_cast<token_signal*>(tok)->signal;
        // A step whose value nobody reads (i++ as a statement, a loop's ++i):
        // the same operands and errors as parse_inc and parse_dec, no record.
        if (s == signal_types::increase || s == signal_types::decrease) {
            qx_impl::check_stack();
            // A name or constant on one side and nothing on the other: stepped
            // where it is held, with the checks and errors of the general step.
            if (n->left && n->right && !n->left->data != !n->right->data) {
                const any* v = leaf::value(*this, n->left->data ? n->left : n->right);
                if (v && v->has_value()) {
                    const numeric& x = v->const_val<numeric>();
                    if (v->content->protect_level > qx_impl::write_limit) throw qv::error("E000K");
                    in_place::store_number(*v, numeric_add(x, numeric(s == signal_types::increase ? 1 : -1)));
                    return;
                }
            }
            any rv = parse_expr(n->right);
            any lv = parse_expr(n->left);
            if (s == signal_types::increase)
                step_in_place<1>(lv, rv, "Inc");
            else
                step_in_place<-1>(lv, rv, "Dec");
            return;
        }
        // An assignment: its in-place step needs no handle for the value.
        auto assignment = [&]<signal_types S>() {
            // What the dispatcher checks before any operand.
            qx_impl::check_stack();
            if (leaf::assign_step<S>(*this, n, [](const any&) {})) return;
            // The reference for tests keeps the operator's general path.
            if constexpr (S == signal_types::add_assign)
                if (!member_layouts_off()) return discard_add(*this, n);
            discard_general<S>(n);
        };
        switch (s) {
            case signal_types::assign: return assignment.template operator()<signal_types::assign>();
            case signal_types::add_assign: return assignment.template operator()<signal_types::add_assign>();
            case signal_types::sub_assign: return assignment.template operator()<signal_types::sub_assign>();
            case signal_types::mul_assign: return assignment.template operator()<signal_types::mul_assign>();
            default: break;
        }
    }
    parse_expr(n);
}

}  // namespace qx
