// The body of a script function's call: its frame, the binding of its
// parameters and the run of its statements. Inline, so that a call site can
// hold the whole call in its own frame, one set of saved registers for both.
#pragma once
#include <cstddef>
#include <exception>
#include <utility>

#include "quenscript/process.h"
#include "quenscript/script_thread.h"
#include "quenscript/stack_guard.h"
#include "runtime/context.h"
#include "runtime/runtime.h"
#include "statement/compiled/result.h"
#include "statement/compiled/returning.h"
#include "statement/function/definition.h"
#include "statement/function/function.h"
#include "statement/statement.h"

namespace qx {

// run() of a return, with the value handed back (definition.h).
[[gnu::always_inline]] inline any statement_return::run_for_value() { return run_for_value_in<true>(runtime_of(context)); }

template <bool Poll>
[[gnu::always_inline]] inline any statement_return::run_for_value_in(runtime_type& rt) {
    try {
        if constexpr (Poll) current_process->poll_event();
        debugger_step();
        return mValue.get(mTree.root)(rt);
    } catch (const std::exception& e) {
        rethrow_positioned(e);
    }
}

[[gnu::always_inline]] inline int statement_return::run_for_condition_in(runtime_type& rt, any& out) {
    try {
        debugger_step();
        const compiled::result& r = mValue.get(mTree.root);
        compiled::value v;
        bool b;
        // Nodes that miss changed nothing: the value is then evaluated as run_for_value_in does.
        if (r.boolean && (*r.boolean)(rt, v) && v.boolean(b)) [[likely]]
            return b ? 1 : 0;
        out = r(rt);
        return -1;
    } catch (const std::exception& e) {
        rethrow_positioned(e);
    }
}

namespace call_body {

// domain_manager::remove_domains_above on the instance's scopes: a call
// frame's end when a callee left more than its own scope, taking the
// instance, which the frame keeps anyway, not the address of its scopes.
[[gnu::noinline, gnu::cold]] void pop_scopes_above(runtime_type& instance, std::size_t depth) noexcept;

// One call frame: a record on the process's frame stack (the return slot, the
// declaration text, the scope depth and the caller's loop-control flags) and,
// WithScope, the parameter scope. The caller's flags are cleared, so a break or
// continue can neither leave the caller's loop from inside the callee nor leak
// out of it; if the scope cannot be pushed, the record is taken back. The
// destructor undoes all of it on every way out, returning each stack to its
// depth at entry. The record is always the top one at the end: every record
// is a frame's, and frames end in the reverse order of their start (a fiber
// swaps its whole stack out and back), so the frame keeps no depth of it.
// Arity: the function's arity when the caller knows it (its count checked
// against it), so that the scope's values go without a test per slot; 0: read.
template <bool WithScope, std::size_t Arity = 0>
class call_frame {
public:
    [[gnu::always_inline]] call_frame(const function* f, process_context& p, runtime_type& inst)
        : process(p), instance(inst), scopes(inst.scopes), fn(f) {
        call_record& r = p.frames.push(&f->mDecl, WithScope ? scopes.active().size() : 0);
        r.saved_return = inst.return_flag;
        r.saved_break = inst.break_flag;
        r.saved_continue = inst.continue_flag;
        if constexpr (WithScope) {
            try {
                // scopes.add_call_domain(), inlined here in every call routine.
                // Names kept by the last call here stay for the binding, which
                // rebinds them for a call of the same layout and forgets them
                // otherwise (bind_positional, fresh_scope), before anything runs.
                scopes.active().emplace_back_keeping();
            } catch (...) {
                p.frames.pop_back();
                throw;
            }
        }
        inst.return_flag = inst.break_flag = inst.continue_flag = false;
    }
    call_frame(const call_frame&) = delete;
    call_frame& operator=(const call_frame&) = delete;

    // The record goes first (its result, if a return left one, is released
    // then), the scope next, the flags last.
    [[gnu::always_inline]] ~call_frame() {
        const scope_identity kept_layout = fn->mKeptLayout;
        const call_record& r = process.frames.back();
        const std::size_t scope_depth = r.scope_depth;
        const bool saved_return = r.saved_return;
        const bool saved_break = r.saved_break;
        const bool saved_continue = r.saved_continue;
        process.frames.pop_back();
        // Normally exactly the call's own scope; more only if a callee failed to clean up.
        if constexpr (WithScope)
            if (!scopes.pop_call_scope(scope_depth, kept_layout, Arity != 0 ? Arity : fn->mArity)) [[unlikely]]
                pop_scopes_above(instance, scope_depth);
        instance.return_flag = saved_return;
        instance.break_flag = saved_break;
        instance.continue_flag = saved_continue;
    }

    // Stops at a breakpoint on the function; the frame is complete by then.
    // The debugger sees the scope empty: names kept by the last call here go
    // first (the binding then takes its general path). Inline: its test is
    // all most calls pay.
    [[gnu::always_inline]] void announce() {
#ifdef QX_DEBUGGER_HOOKS
        if (fn->mBreakpoint) [[unlikely]] {
            if constexpr (WithScope) {
                scopes.active().back().forget_kept_names();
            }
            qx_debugger_func_callback(fn->mDecl, fn->mStmt);
        }
#endif
    }

    // The value the return left in this call's slot, taken out: the slot is
    // popped right after, so the record changes hands without a count.
    any take_result() { return std::move(process.frames.back().result); }

    process_context& process;
    runtime_type& instance;
    domain_manager& scopes;

private:
    const function* const fn;
};

using scope_frame = call_frame<true>;
using bare_frame = call_frame<false>;

[[noreturn, gnu::noinline, gnu::cold]] void throw_barred();

// A worker that runs beside the interpreting thread (await inside a fiber) may
// not run script code; checked before the call touches the process or the scopes.
// Inline: every call pays for it, a call of its own cost more than the test.
[[gnu::always_inline]] inline void check_script_thread() {
    if (qx_impl::script_barred) [[unlikely]]
        throw_barred();
}

[[noreturn]] void wrong_count(std::size_t expected, std::size_t provided);

// The frame's scope for a binding other than a rebinding of kept names (or for
// none): names the last call at this place kept are forgotten first.
[[gnu::always_inline]] inline void fresh_scope(scope_frame& frame) {
    frame.scopes.active().back().forget_kept_names();
}

// Inlined into the call routines: a call of its own saved and restored six registers.
template <class Frame>
[[gnu::always_inline]] inline void bind_positional(const function* f, Frame& frame, any* args, std::size_t n) {
    // The frame pushed it, and nothing ran since that could have popped it.
    domain_type& scope = frame.scopes.active().back();
    // The names of the last call here, kept: only the values move in. Only a
    // scope holding exactly those names carries their layout as its identity.
    if (scope.identity() == f->mLayout) [[likely]] {
        scope.rebind_taking(args, n);
        return;
    }
    // Another function's names kept here (two functions called in turn):
    // overwritten in place rather than forgotten and bound anew; an empty
    // scope (a block's or a call's that kept nothing was here) is bound the
    // same way, by the routine for the count.
    if (f->mArgKeys.size() == n && (scope.has_kept_names() || scope.size() == 0) &&
        scope.rebind_other_taking(f->mArgKeys.data(), args, n, f->mLayout)) [[likely]]
        return;
    scope.forget_kept_names();
    if (f->mArgKeys.size() == n && scope.size() == 0) [[likely]] {
        scope.bind_new_taking(f->mArgKeys.data(), args, n, f->mLayout);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) frame.scopes.add_var_no_return(f->mArgs[i], args[i]);
}

// The expression body of a lambda; errors come out positioned at its statement.
template <class Frame>
[[gnu::always_inline]] inline any eval_body(const function* f, Frame& frame) {
    statement_base* s = f->mStmt;
    if (!s) [[unlikely]]
        return make_null_pointer();
    try {
        return frame.instance.parse_expr(lambda_body_tree(s));
    } catch (const exception&) {
        throw;
    } catch (const std::exception& e) {
        s->rethrow_positioned(e);
    }
}

// A body's last return, where the compiled body is not run: out of line, so
// that the call routines' registers go to the paths that run.
[[gnu::noinline]] any tail_value(statement_return* s);

// The body statements; a return ends the call with the value in the return slot,
// running off the end with a new null pointer. A return that is the last
// statement hands its value back directly.
template <class Frame>
[[gnu::always_inline]] inline any run_body(const function* f, Frame& frame) {
    // The return shares the function's context (mSoleReturn), so the frame's
    // instance is its own; the call polled for an interrupt just before.
    if (f->mSoleReturn) return static_cast<statement_return*>(f->mBody.front())->run_for_value_in<false>(frame.instance);
    // A named function's body runs compiled, its returns handing their value
    // back (a lambda's statement is its return).
    if (!f->mIsLambda && f->mStmt) [[likely]] {
        auto* def = static_cast<statement_function*>(f->mStmt);
        if (def->mReturning) [[likely]] {
            any out;
            if (def->mReturns.get(def->mBody, def->context.get()).run(frame.instance, out)) return out;
            if (frame.instance.return_flag) {
                frame.instance.return_flag = false;
                return frame.take_result();
            }
            return make_null_pointer();
        }
    }
    runtime_type& inst = frame.instance;
    auto it = f->mBody.begin();
    const auto end = f->mBody.end();
    const auto last = f->mTailReturn ? end - 1 : end;
    for (; it != last; ++it) {
        (*it)->run();
        if (inst.return_flag) {
            inst.return_flag = false;
            return frame.take_result();
        }
    }
    if (it != end) return tail_value(static_cast<statement_return*>(*it));
    // Only a return fills the slot, and a return ends the loop above.
    return make_null_pointer();
}

// A lambda with parameters and a named function differ only in how the body runs.
// The arguments are taken from args[0..n). CheckStack: false for a caller that
// checked the machine stack right before (a call site).
template <any (*body)(const function*, scope_frame&), bool CheckStack = true>
[[gnu::always_inline]] inline any call_positional(const function* f, any* args, std::size_t n) {
    check_script_thread();
    process_context& process = *current_process;
    process.poll_event();
    if (n != f->mArity) [[unlikely]]
        wrong_count(f->mArity, n);
    if constexpr (CheckStack) qx_impl::check_stack();
    scope_frame frame(f, process, runtime_of(f->mContext));
    frame.announce();
    // A call without arguments leaves its scope empty.
    if (n != 0)
        bind_positional(f, frame, args, n);
    else
        fresh_scope(frame);
    return body(f, frame);
}

}  // namespace call_body

}  // namespace qx
