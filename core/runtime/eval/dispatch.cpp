// Evaluation of tokens and the dispatch of operator signals.
#include "quenscript/snapshot.h"
#include "quenscript/stack_guard.h"
#include "runtime/eval/assign_step.h"
#include "runtime/eval/member_calls.h"
#include "runtime/layout.h"
#include "runtime/runtime.h"

namespace qx {

namespace {
[[noreturn]] void unrecognized() { throw internal_error("Unrecognized expression."); }
}  // namespace

// Inlined into one handler per operator, where s is a constant.
[[gnu::always_inline]] inline any runtime_type::eval_signal(const node* n, signal_types s, bool stepped) {
    // Nested expressions and calls recurse through here.
    qx_impl::check_stack();
    const node* l = n->left;
    const node* r = n->right;
    auto binary = [&](any (*op)(const any&, const any&)) {
        // Right before left, as eval_condition also does. Two statements fix this order; two calls
        // written as arguments of op would leave it to the compiler.
        any rv = parse_expr(r);
        any lv = parse_expr(l);
        return qx::rvalue(op(lv, rv));
    };
    // Two numbers take the operator's number step without a call to it.
    auto arith = [&](any (*op)(const any&, const any&), numeric (*num)(const numeric&, const numeric&)) {
        any rv = parse_expr(r);
        any lv = parse_expr(l);
        if (lv.is<numeric>() && rv.is<numeric>())
            return qx::rvalue(any::make<numeric>(num(lv.unsafe_cval<numeric>(), rv.unsafe_cval<numeric>())));
        // The operator gets the values already read, so falling back from the number step
        // evaluates no operand twice.
        return qx::rvalue(op(lv, rv));
    };
    // The in-place step on operands read in place, unless tried already.
    any kept;
    // Gives true with the left operand's handle in kept. On false kept is still empty and the
    // caller evaluates both operands again, which is sound because a step that declines has
    // changed nothing.
    auto step = [&]<signal_types S>() {
        return !stepped && leaf::assign_step<S>(*this, n, [&](const any& v) { kept = v; });
    };
    // The operator tries its own in-place step first.
    auto compound = [&](any (*op)(any, const any&)) {
        any rv = parse_expr(r);
        any lv = parse_expr(l);
        // The left handle is moved because op takes it by value; this frame then holds no extra
        // handle to the record while op works on it.
        return op(std::move(lv), rv);
    };
    // Operators that compute a new value pass it through qx::rvalue. The assignments do not: they
    // hand on the left operand, which is still the variable's or element's own record.
    switch (s) {
        case signal_types::add: return arith(parse_add, numeric_add);
        case signal_types::sub: return arith(parse_sub, numeric_sub);
        case signal_types::mul: return arith(parse_mul, numeric_mul);
        case signal_types::div: return binary(parse_div);
        case signal_types::mod: return arith(parse_mod, numeric_mod);
        case signal_types::pow: return binary(parse_pow);
        case signal_types::less: return binary(parse_und);
        case signal_types::greater: return binary(parse_abo);
        case signal_types::equal: return binary(parse_equ);
        case signal_types::less_equal: return binary(parse_ueq);
        case signal_types::greater_equal: return binary(parse_aeq);
        case signal_types::not_equal: return binary(parse_neq);
        case signal_types::pair: return binary(parse_pair);
        case signal_types::add_assign: {
            if (step.template operator()<signal_types::add_assign>()) return kept;
            any rv = parse_expr(r);
            any lv = parse_expr(l);
            return parse_addasi(std::move(lv), rv);
        }
        case signal_types::sub_assign: {
            if (step.template operator()<signal_types::sub_assign>()) return kept;
            return compound(parse_subasi);
        }
        case signal_types::mul_assign: {
            if (step.template operator()<signal_types::mul_assign>()) return kept;
            return compound(parse_mulasi);
        }
        case signal_types::div_assign: return compound(parse_divasi);
        case signal_types::mod_assign: return compound(parse_modasi);
        case signal_types::pow_assign: return compound(parse_powasi);
        case signal_types::assign: {
            if (step.template operator()<signal_types::assign>()) return kept;
            return compound(parse_asi);
        }
        case signal_types::increase: {
            any rv = parse_expr(r);
            any lv = parse_expr(l);
            return parse_inc(lv, rv);
        }
        case signal_types::decrease: {
            any rv = parse_expr(r);
            any lv = parse_expr(l);
            return parse_dec(lv, rv);
        }
        case signal_types::dot: {
            any lv = parse_expr(l);
            // The right side of a dot is a member's name, not an expression to evaluate, so its
            // token is passed as it stands.
            return parse_dot(lv, r ? r->data : nullptr);
        }
        case signal_types::arrow: {
            any lv = parse_expr(l);
            return parse_arrow(lv, r ? r->data : nullptr);
        }
        case signal_types::link: {
            any rv = parse_expr(r);
            // The left side goes in as a tree because linking acts on the place it names, not on
            // the value found there.
            return parse_lnkasi(l, rv);
        }
        // Both sides are passed as trees so that the operator can leave the right one unevaluated
        // when the left one settles the answer.
        case signal_types::logic_and: return qx::rvalue(parse_and(l, r));
        case signal_types::logic_or: return qx::rvalue(parse_or(l, r));
        case signal_types::logic_not: return qx::rvalue(parse_not(parse_expr(r)));
        case signal_types::minus: return qx::rvalue(parse_minus(parse_expr(r)));
        case signal_types::choice: {
            // Only the condition is evaluated here. The branches stay a tree, so the one not
            // chosen need not run.
            any cond = parse_expr(l);
            return parse_choice(cond, r);
        }
        case signal_types::fcall: {
            token_base* head = l ? l->data : nullptr;
            if (head && head->type() == token_types::signal &&
                static_cast<token_signal*>(head)->signal == signal_types::dot) {
                // The object is evaluated once and passed on with the member and argument tokens,
                // so the member is found and called in one step. A call through an arrow takes the
                // plain path below, where the whole head is evaluated to a callee.
                any object = parse_expr(l->left);
                return parse_member_call(object, l->right ? l->right->data : nullptr, r ? r->data : nullptr);
            }
            // The callee is read before its arguments, which are still an unevaluated token when
            // parse_fcall receives them.
            any callee = parse_expr(l);
            return parse_fcall(callee, r ? r->data : nullptr);
        }
        case signal_types::access: {
            // An element that can be read in place needs no handle for the array or the index. A
            // null result means the general path, which evaluates the index before the object.
            if (const any* e = leaf::element(*this, n)) return *e;
            any index = parse_expr(r);
            any object = parse_expr(l);
            return parse_access(object, index);
        }
        case signal_types::type_id: return qx::rvalue(parse_typeid(parse_expr(r)));
        case signal_types::addr: return qx::rvalue(parse_addr(parse_expr(r)));
        case signal_types::new_object: return qx::rvalue(parse_new(parse_expr(r)));
        case signal_types::gcnew_object: return qx::rvalue(parse_gcnew(parse_expr(r)));
        case signal_types::escape: return parse_escape(parse_expr(r));
        case signal_types::bind: {
            // The value is made first; the left side is a list of targets and is passed as a
            // token, not evaluated.
            any value = parse_expr(r);
            return parse_bind(l ? l->data : nullptr, value);
        }
        default:
            unrecognized();
    }
}

namespace {

using eval_handler = runtime_type::eval_handler;
using node = runtime_type::node;

any on_id(runtime_type& rt, const node* n) { return rt.scopes.get_var(static_cast<token_id*>(n->data)->id); }
// A name the compiler fixed to its scope (tree.h): a handler of its own, so
// that the names looked up by name pay nothing for it.
any on_fixed_id(runtime_type& rt, const node* n) {
    return rt.scopes.get_fixed(static_cast<token_id*>(n->data)->id, n->fixed_depth, n->fixed_slot);
}
// Returns a handle to the value stored in the token, so evaluating the node again makes no new
// value.
any on_value(runtime_type&, const node* n) { return static_cast<token_value*>(n->data)->data; }
any on_empty(runtime_type&, const node*) { return any(); }
any on_expr(runtime_type& rt, const node* n) {
    // Nested parentheses recurse through here without passing eval_signal, so the stack needs its
    // own check.
    qx_impl::check_stack();
    return rt.parse_expr(static_cast<token_expr*>(n->data)->tree.root);
}
// Takes the token kinds that have no handler of their own, such as literals, arrays and parallel
// lists.
any on_other(runtime_type& rt, const node* n) { return rt.parse_expr_general(n, false); }
[[noreturn]] any on_unknown_signal(runtime_type&, const node*) { unrecognized(); }

// a.name(...) or p->name(...): both find the member the same way.
bool is_member_call_head(const node* l) noexcept {
    const token_base* head = l ? l->data : nullptr;
    if (!head || head->type() != token_types::signal) return false;
    const signal_types s = static_cast<const token_signal*>(head)->signal;
    return s == signal_types::dot || s == signal_types::arrow;
}

}  // namespace

template <signal_types S>
any runtime_type::on_signal(runtime_type& rt, const node* n) {
    return rt.eval_signal(n, S);
}

// For a caller that has already tried the in-place step and wants no result: the true passed as
// stepped goes straight to the general path, and the returned handle is dropped.
template <signal_types S>
void runtime_type::discard_general(const node* n) {
    eval_signal(n, S, true);
}
// The template's body is in this source file, so other files can link only to the instances named
// here. They are the four operators that assign_step covers.
template void runtime_type::discard_general<signal_types::assign>(const node*);
template void runtime_type::discard_general<signal_types::add_assign>(const node*);
template void runtime_type::discard_general<signal_types::sub_assign>(const node*);
template void runtime_type::discard_general<signal_types::mul_assign>(const node*);

runtime_type::eval_handler runtime_type::general_call() noexcept { return on_signal<signal_types::fcall>; }

// Chooses by the token alone. Choices that need the node, such as fixed names, built-in calls and
// sums, are made on top of this in decode_and_eval.
runtime_type::eval_handler runtime_type::handler_for(const token_base* tok) noexcept {
    if (!tok) return on_empty;
    switch (tok->type()) {
        case token_types::id: return on_id;
        case token_types::value: return on_value;
        case token_types::expr: return on_expr;
        case token_types::signal: break;
        default: return on_other;
    }
    // When a learner is installed it replaces the plain call handler; general_call still gives the
    // plain one.
    if (static_cast<const token_signal*>(tok)->signal == signal_types::fcall && seams.call_site_learner)
        return seams.call_site_learner;
    switch (static_cast<const token_signal*>(tok)->signal) {
#define QX_ON(s) \
    case signal_types::s: return on_signal<signal_types::s>;
        // Keep this list in step with the cases of eval_signal: a signal missing here gets
        // on_unknown_signal and throws, even if eval_signal has a case for it.
        QX_ON(add) QX_ON(sub) QX_ON(mul) QX_ON(div) QX_ON(mod) QX_ON(pow)
        QX_ON(less) QX_ON(greater) QX_ON(equal) QX_ON(less_equal) QX_ON(greater_equal) QX_ON(not_equal)
        QX_ON(pair) QX_ON(add_assign) QX_ON(sub_assign) QX_ON(mul_assign) QX_ON(div_assign)
        QX_ON(mod_assign) QX_ON(pow_assign) QX_ON(assign) QX_ON(increase) QX_ON(decrease)
        QX_ON(dot) QX_ON(arrow) QX_ON(link) QX_ON(logic_and) QX_ON(logic_or) QX_ON(logic_not)
        QX_ON(minus) QX_ON(choice) QX_ON(fcall) QX_ON(access) QX_ON(type_id) QX_ON(addr)
        QX_ON(new_object) QX_ON(gcnew_object) QX_ON(escape) QX_ON(bind)
#undef QX_ON
        default: return on_unknown_signal;
    }
}

any& runtime_type::fixed_name_missed(const node* n) {
    return scopes.get_fixed_missed(static_cast<token_id*>(n->data)->id, n->fixed_depth, n->fixed_slot);
}

// Picks the node's handler, stores it in the node and runs it. The later tests compare h with the
// plain handlers, so their order matters: a node given a special handler no longer matches the
// tests after it.
any runtime_type::decode_and_eval(const node* n, bool refuse_parallel) {
    if (!n) [[unlikely]]
        throw internal_error("The expression tree is not available.");
    // Only `using` refuses a parallel list; it is never decoded for that.
    if (refuse_parallel) return parse_expr_general(n, true);
    token_base* tok = n->data;
    // A depth at or above fixed_depth_limit means the name has no fixed place and is looked up by
    // name.
    eval_handler h = tok && tok->type() == token_types::id && n->fixed_depth < fixed_depth_limit
                               ? on_fixed_id
                               : handler_for(tok);
    // A call of a built-in function by name takes its direct routine before the
    // call site learns anything.
    if (h == on_signal<signal_types::fcall> || (seams.call_site_learner && h == seams.call_site_learner)) {
        // For a callee given by name this choice rests on the name alone. It still holds if a
        // script rebinds the name, because parse_builtin_call checks the callee's holder on every
        // call and falls back to parse_fcall.
        if (const eval_handler b = builtin_call_handler(n)) h = b;
        // A call through a member, a.name(...) or p->name(...), has a handler of its own.
        else if (seams.member_call_site_for && is_member_call_head(n->left))
            if (const eval_handler m = seams.member_call_site_for(n)) h = m;
    }
    // Must come before the pair handlers. In a + b + c the outer node has the sum a + b on its
    // left and becomes a chain; tested later, it would already be on_add_pair and never match.
    if (h == on_signal<signal_types::add> && is_sum(n->left)) h = on_add_chain;
    // The reference runs (names looked up by name) keep the operators' own
    // handlers, no frame deeper.
    if (!member_layouts_off()) {
        if (h == on_signal<signal_types::add>) h = on_add_pair;
        if (h == on_signal<signal_types::sub>) h = on_sub_pair;
        if (h == on_signal<signal_types::mul>) h = on_mul_pair;
        if (h == on_signal<signal_types::mod>) h = on_mod_pair;
        if ((h == on_signal<signal_types::dot> || h == on_signal<signal_types::arrow>) && leaf::member_read_fits(n))
            h = leaf::on_member_read;
    }
    // Records which token the handler was chosen for. The node is otherwise const and may be
    // shared, so both fields are written atomically and no thread sees half a pointer.
    __atomic_store_n(&n->decoded_for, tok, __ATOMIC_RELAXED);
    __atomic_store_n(&n->decoded, reinterpret_cast<void (*)()>(h), __ATOMIC_RELAXED);
    return h(*this, n);
}

// Evaluates by token kind and stores nothing in the node. n must not be null; a node without a
// token gives an empty value.
any runtime_type::parse_expr_general(const node* n, bool refuse_parallel) {
    token_base* tok = n->data;
    if (!tok) return any();
    switch (tok->type()) {
        case token_types::signal:
            // Uses the plain handler for the signal, without the special ones decode_and_eval may
            // choose.
            return handler_for(tok)(*this, n);
        case token_types::id:
            return name_at(n);
        case token_types::value:
            return static_cast<token_value*>(tok)->data;
        case token_types::expr:
            qx_impl::check_stack();
            return parse_expr(static_cast<token_expr*>(tok)->tree.root);
        case token_types::literal: {
            auto* lit = static_cast<token_literal*>(tok);
            // The suffix's handler runs each time the literal is evaluated; its result is not kept
            // in the token.
            return get_string_literal(lit->literal, lit->suffix);
        }
        case token_types::array:
            return eval_array(*static_cast<token_array*>(tok));
        case token_types::parallel:
            return eval_parallel(*static_cast<token_parallel*>(tok), refuse_parallel);
        case token_types::vargs:
            // This token and the expand token below have no value of their own. eval_array takes
            // an expand before it would reach here, so one that arrives stands where nothing can
            // spread it.
            throw runtime_error("Wrong declaration of variable argument list.");
        case token_types::expand:
            throw runtime_error("Wrong expanding position.");
        default:
            unrecognized();
    }
}

// Builds the elements left to right, copying each so that the new array shares no element with a
// variable. With 1, an expanded {2, 3} and 4 it holds 1, 2, 3, 4.
any runtime_type::eval_array(const token_array& arr) {
    array_type out;
    for (const expr_tree& t : arr.trees) {
        if (!t.root) throw qv::error("E000E");
        token_base* tok = t.root->data;
        if (tok && tok->type() == token_types::expand) {
            // The handle v keeps the expanded array alive while its elements are copied.
            any v = parse_expr(static_cast<token_expand*>(tok)->tree.root);
            // Copying an element may run script code (snapshot.h).
            for (const any& e : qx_impl::snapshot(v.const_val<array_type>())) out.push_back(qx::copy(e));
        } else {
            out.push_back(qx::copy(parse_expr(t.root)));
        }
    }
    return qx::rvalue(any::make<array_type>(std::move(out)));
}

// Evaluates the elements in order and gives the last one's value, or an empty value for an empty
// list. A refused list throws before any element runs.
any runtime_type::eval_parallel(const token_parallel& list, bool refuse) {
    if (refuse) throw runtime_error("Do not allowed parallel list.");
    any last;
    for (const expr_tree& t : list.trees) {
        // Lets go of the previous element's value before the next element runs; the assignment
        // alone would hold it until afterwards.
        last.recycle();
        last = parse_expr(t.root);
    }
    return last;
}

void runtime_type::add_string_literal(const std::string& suffix, const callable& handler) {
    // try_emplace leaves an existing entry alone, so a duplicate suffix throws and the first
    // handler stays.
    if (!string_literals.try_emplace(suffix, handler).second) throw runtime_error("Duplicated String Literal.");
}

any runtime_type::get_string_literal(const std::string& literal, const std::string& suffix) {
    auto it = string_literals.find(suffix);
    if (it == string_literals.end()) throw runtime_error("Undefined String Literal.");
    args_type args;
    // A new string is made for each call, so a handler that changes its argument cannot alter the
    // literal in the tree.
    args.push_back(any::make<std::string>(literal));
    return it->second.func(args);
}

}  // namespace qx
