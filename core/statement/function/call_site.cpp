#include "statement/function/call_site.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "quenscript/foreign_layouts.h"
#include "quenscript/stack_guard.h"
#include "runtime/runtime.h"
#include "runtime/statement_seams.h"
#include "statement/compiled/forms.h"
#include "statement/function/call_args.h"
// The call body runs debugger_step() and the function breakpoint hook inline
// here: this file is built in both flavours, with and without the hooks.
#include "statement/function/call_body.h"
#include "statement/function/function.h"
#include "statement/resolve/names.h"

namespace qx {

namespace {

using node = runtime_type::node;

using function_wrapper = decltype(callable::func);

// The script function a callable value runs, when this core made it; else nullptr
// (a native, a bound method, a non-callable, another deliverable's function).
[[gnu::always_inline]] inline const function* script_function(const callable& c) {
    const function* f = c.func.target<function>();
    return f && script_routine(f->mCall) ? f : nullptr;
}

[[gnu::always_inline]] inline const function* script_callee(const any& callee) {
    return callee.is<callable>() ? script_function(callee.unsafe_val<callable>()) : nullptr;
}

// A function object is larger than a std::function's own store, so the
// std::function keeps it on the heap: the first word of its store points at
// it (foreign_layouts.h). Learnt from a probe with the seams, once
// (learn_held_words). A callable's holder is told by its first word, as
// typeid tells it (foreign::holders).
constinit std::atomic<std::uintptr_t> function_manager{foreign::unknown_word};

void learn_held_words() noexcept {
    const function_wrapper w{function{}};
    function_manager.store(foreign::manager_if_first(w, w.target<function>()), std::memory_order_relaxed);
}

// f when it runs with a script routine other than a named function's, else
// nullptr: out of line, so that a site holding the function it read before its
// arguments keeps no test of the routine's kind for after them.
[[gnu::noinline]] const function* other_script_routine(const function* f) noexcept {
    return script_routine(f->mCall) ? f : nullptr;
}

// script_callee(callee), read without a call when the callee's holder and
// function object are this core's; else nullptr, and the caller asks
// script_callee. A named function's routine is tested first; SplitRoutines:
// the others out of line (for a site that calls f only after its arguments).
// AnyRoutine: f whatever its routine, which the caller tests.
template <bool SplitRoutines = false, bool AnyRoutine = false>
[[gnu::always_inline]] inline const function* named_callee(const any& callee) noexcept {
    const any::proxy* p = callee.content;
    if (!p || foreign::first_word(p->data) != foreign::holders.callable) [[unlikely]]
        return nullptr;
    const function_wrapper& w = static_cast<const any::holder<callable>*>(p->data)->held.func;
    if (foreign::manager_of(w) != function_manager.load(std::memory_order_relaxed)) [[unlikely]]
        return nullptr;
    const auto* f = foreign::first_pointer<function>(w);
    if constexpr (AnyRoutine) {
        // A wrapper this manager runs holds its function object on the heap:
        // the caller's test of the result is left to the tests above.
        if (!f) __builtin_unreachable();
        return f;
    } else if constexpr (SplitRoutines) {
        if (f->mCall == function::call_rr) [[likely]]
            return f;
        return other_script_routine(f);
    } else {
        const function::call_routine r = f->mCall;
        return r == function::call_rr || script_routine(r) ? f : nullptr;
    }
}

// The site's argument trees when it passes at most call_args::capacity and expands no
// array; trees is nullptr for a site without arguments.
bool arguments_fit(const token_base* arguments, const expr_list*& trees) noexcept {
    trees = nullptr;
    if (!arguments || arguments->type() != token_types::arglist) return !arguments;
    trees = &static_cast<const token_arglist*>(arguments)->trees;
    if (trees->size() > call_args::capacity) return false;
    for (const expr_tree& t : *trees)
        if (!t.root || (t.root->data && t.root->data->type() == token_types::expand)) return false;
    return true;
}

// The whole call of the script function f read from the callable c, which
// the holder h holds, for a site that checked the stack: h kept for the call,
// as run_callable keeps it (the callee may rebind the name it was called
// through, dropping the record), and a named function's routine inlined, so
// that the site's frame is the call's, its registers saved once for both.
// Named: f was read with a named function's routine (and function objects
// keep theirs), so it is not tested again.
template <bool Named = false>
[[gnu::always_inline]] inline any call_pinned(const function* f, const callable& c, any::baseHolder* h, any* args,
                                              std::size_t n) {
    const callable_pin pin{c, h};
    if (Named || f->mCall == function::call_rr) [[likely]]
        return call_body::call_positional<call_body::run_body<call_body::scope_frame>, false>(f, args, n);
    return function::call_taking_checked(f, args, n);
}

// The call of a callee that holds a callable after the arguments are held,
// when it is not a script function read from its record (named_callee).
template <class Args>
[[gnu::always_inline]] inline any site_rest(const node* n, const any& callee, Args& args) {
    if (!callee.is<callable>()) throw runtime_error("Unsupported operator operations(Fcall).");
    const callable& c = callee.unsafe_val<callable>();
    const function* f = script_function(c);
    if (!f) [[unlikely]] {
        // A native met here: from now on the site runs the general call.
        runtime_type::redecode(n, runtime_type::general_call());
        args_type v(std::make_move_iterator(args.v), std::make_move_iterator(args.v + args.n));
        return run_callable(callee, v);
    }
    // Held as run_callable holds it: the callee may rebind the name it was called through.
    const callable_pin pin{c, callee.content->data};
    return function::call_taking_checked(f, args.v, args.n);
}

// The call as parse_fcall makes it for a callable, with the arguments held in
// place; a script callee is run without an argument vector or std::function.
// Inlined into the script sites' handlers: a call of its own cost a frame and a
// copy of every register it kept. NoArguments: the site passes none, so nothing
// runs between the callee's evaluation and the call.
template <bool NoArguments>
[[gnu::always_inline]] inline any call_held(runtime_type& rt, const node* n, const any& callee) {
    token_base* arguments = n->right ? n->right->data : nullptr;
    // A bound method or a non-callable: the general call, which also raises its errors.
    if (!callee.is<callable>()) [[unlikely]]
        return rt.parse_fcall(callee, arguments);
    call_args::held args;
    if constexpr (!NoArguments) {
        if (arguments) call_args::eval(rt, static_cast<token_arglist*>(arguments)->trees, args);
        // An argument may have assigned another value to the callee's record.
        if (const function* f = named_callee(callee)) [[likely]] {
            const callable_pin pin{callee.unsafe_cval<callable>(), callee.content->data};
            return function::call_taking_checked(f, args.v, args.n);
        }
    }
    return site_rest(n, callee, args);
}

// The rest of a site whose callee is no name or no script function read from
// its record, with the callee held: out of line, so that the common case keeps fewer registers.
[[gnu::noinline]] any script_site_other(runtime_type& rt, const node* n, const any& callee) {
    return call_held<false>(rt, n, any(callee));
}
[[gnu::noinline]] any script_site_unnamed(runtime_type& rt, const node* n) {
    return call_held<false>(rt, n, call_args::operand(rt, n->left));
}

// The rest of a site of Count arguments (1 or 2) from the argument at from,
// the first without a shape read in place: that one may run script code,
// which may rebind the callee's name or assign its record, so the callee is
// held from here on, as the general call holds the one it read before its
// arguments, and the function is read again from that record after them.
// Out of line: the common case keeps no handle of the callee.
template <std::size_t Count>
[[gnu::noinline]] any script_site_general(runtime_type& rt, const node* n, const any& callee,
                                          call_args::fixed<Count>& args, std::size_t from) {
    const any kept(callee);
    // Found again from the site: the common case keeps no register for them.
    const expr_list& trees = static_cast<const token_arglist*>(n->right->data)->trees;
    const node* e = from == 0 ? trees.front().root : trees.back().root;
    call_args::put(args.v[from], call_args::general(rt, e));
    if constexpr (Count == 2)
        if (from == 0 && !call_args::fast(rt, trees.back().root, args.v[1]))
            call_args::put(args.v[1], call_args::general(rt, trees.back().root));
    const function* f = named_callee<true>(kept);
    if (!f) return site_rest(n, kept, args);
    return call_pinned(f, kept.unsafe_cval<callable>(), kept.content->data, args.v, Count);
}

// A site that met a script function. A named callable callee is read where
// its name binds it, without a handle of its own, while the arguments take
// only the shapes read in place: those run no script code and bind nothing,
// so the binding stays where it is, and so does the function it holds, read
// once before them. An argument that takes the general path may rebind the
// name or assign the record: the handle is copied right before it, as the
// general call holds the callee it read before its arguments, and the
// function is read again from that record after them.
// Count: the site passes exactly that many arguments (1 or 2), evaluated
// without the loop over the trees and held in an array of that size; 0: any
// number, in a loop.
// Named: the function f read from *callee has a named function's routine.
template <std::size_t Count, bool Named>
[[gnu::always_inline]] inline any script_site_args(runtime_type& rt, const node* n, const any* callee,
                                                   const function* f, const token_base* arguments) {
    const expr_list& trees = static_cast<const token_arglist*>(arguments)->trees;
    if constexpr (Count != 0) {
        call_args::fixed<Count> args;
        if (!call_args::fast(rt, trees.front().root, args.v[0])) [[unlikely]]
            return script_site_general<Count>(rt, n, *callee, args, 0);
        if constexpr (Count == 2)
            if (!call_args::fast(rt, trees.back().root, args.v[1])) [[unlikely]]
                return script_site_general<Count>(rt, n, *callee, args, 1);
        return call_pinned<Named>(f, callee->unsafe_cval<callable>(), callee->content->data, args.v, Count);
    } else {
        any kept;
        call_args::held args;
        const auto before_general = [&]() noexcept {
            if (callee != &kept) {
                kept = *callee;
                callee = &kept;
            }
        };
        call_args::eval(rt, trees, args, before_general);
        // An argument that ran script code may have assigned another value to
        // the callee's record.
        if (callee == &kept) [[unlikely]] {
            f = named_callee<true>(kept);
            if (!f) return site_rest(n, kept, args);
            return call_pinned(f, kept.unsafe_cval<callable>(), kept.content->data, args.v, args.n);
        }
        return call_pinned<Named>(f, callee->unsafe_cval<callable>(), callee->content->data, args.v, args.n);
    }
}

// A callee with a script routine other than a named function's: out of line,
// so that the common case's frame holds one copy of the arguments' steps.
template <std::size_t Count>
[[gnu::noinline]] any script_site_routine(runtime_type& rt, const node* n, const any* callee, const function* f,
                                          const token_base* arguments) {
    return script_site_args<Count, false>(rt, n, callee, f, arguments);
}

template <std::size_t Count>
[[gnu::always_inline]] inline any script_site(runtime_type& rt, const node* n) {
    // What the general call checks before its operands.
    qx_impl::check_stack();
    const node* l = n->left;
    const token_base* t = l ? l->data : nullptr;
    if (!t || t->type() != token_types::id) [[unlikely]]
        return script_site_unnamed(rt, n);
    const any* callee = &rt.name_at<true>(l);
    // learn_call_site gives this handler only to a site with arguments (the
    // bare ones have their own).
    const token_base* arguments = n->right->data;
    const function* f = named_callee<false, true>(*callee);
    if (!f) [[unlikely]]
        return script_site_other(rt, n, *callee);
    if (f->mCall != function::call_rr) [[unlikely]] {
        if (!other_script_routine(f)) return script_site_other(rt, n, *callee);
        return script_site_routine<Count>(rt, n, callee, f, arguments);
    }
    return script_site_args<Count, true>(rt, n, callee, f, arguments);
}

any on_script_site(runtime_type& rt, const node* n) { return script_site<0>(rt, n); }
any on_script_site_one(runtime_type& rt, const node* n) { return script_site<1>(rt, n); }
any on_script_site_two(runtime_type& rt, const node* n) { return script_site<2>(rt, n); }

// The rest of a site without arguments whose callee is no script function,
// or no name: out of line, so that the common case saves no more registers
// than it uses.
[[gnu::noinline]] any bare_site_other(runtime_type& rt, const node* n, const any& callee) {
    return call_held<true>(rt, n, any(callee));
}
[[gnu::noinline]] any bare_site_unnamed(runtime_type& rt, const node* n) {
    return call_held<true>(rt, n, rt.parse_expr(n->left));
}

// The same for a site without arguments: nothing runs between the callee's
// read and the call, so a named callee is called from its record where it is.
// The pin alone keeps its holder for the call, as it keeps it for
// run_callable (the record may go meanwhile; its release runs no script code).
any on_script_site_bare(runtime_type& rt, const node* n) {
    qx_impl::check_stack();
    const node* l = n->left;
    const token_base* t = l ? l->data : nullptr;
    if (!t || t->type() != token_types::id) [[unlikely]]
        return bare_site_unnamed(rt, n);
    const any& callee = rt.name_at<true>(l);
    const function* f = named_callee(callee);
    if (!f) [[unlikely]]
        return bare_site_other(rt, n, callee);
    return call_pinned(f, callee.unsafe_cval<callable>(), callee.content->data, nullptr, 0);
}

// The first evaluation of a call site: the general call for a member call, a
// site whose arguments do not fit or a callee that is no script function of
// this core; else the script site's handler from now on.
any learn_call_site(runtime_type& rt, const node* n) {
    const runtime_type::eval_handler general = runtime_type::general_call();
    const node* l = n->left;
    const token_base* head = l ? l->data : nullptr;
    const expr_list* trees;
    if (!head || (head->type() == token_types::signal &&
                  static_cast<const token_signal*>(head)->signal == signal_types::dot) ||
        !arguments_fit(n->right ? n->right->data : nullptr, trees) || names_fixed_off() ||
        compiled::tree_walk_only()) {
        runtime_type::redecode(n, general);
        return general(rt, n);
    }
    qx_impl::check_stack();
    const any callee = rt.parse_expr(l);
    if (!script_callee(callee)) {
        runtime_type::redecode(n, general);
        return rt.parse_fcall(callee, n->right ? n->right->data : nullptr);
    }
    if (!trees || trees->empty()) {
        runtime_type::redecode(n, on_script_site_bare);
        return call_held<true>(rt, n, callee);
    }
    const std::size_t count = trees->size();
    runtime_type::redecode(n, count == 1 ? on_script_site_one : count == 2 ? on_script_site_two : on_script_site);
    return call_held<false>(rt, n, callee);
}

}  // namespace

void fill_call_sites(statement_seams& s) noexcept {
    learn_held_words();
    s.call_site_learner = learn_call_site;
}

bool is_script_site(const expr_tree::node* n) noexcept {
    const auto handler = __atomic_load_n(&n->decoded, __ATOMIC_RELAXED);
    return handler == reinterpret_cast<void (*)()>(on_script_site) ||
           handler == reinterpret_cast<void (*)()>(on_script_site_one) ||
           handler == reinterpret_cast<void (*)()>(on_script_site_two) ||
           handler == reinterpret_cast<void (*)()>(on_script_site_bare);
}

const function* direct_callee_of(const any& callee) noexcept { return named_callee(callee); }

const function* checked_callee_of(const any& callee) noexcept { return script_callee(callee); }

}  // namespace qx
