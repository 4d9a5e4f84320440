// A member function's call over its held arguments: the body of
// function::call_member_taking, inline, so that a member call site holds the
// whole call in its own frame, as a plain call site does (call_body.h).
#pragma once
#include <cstddef>
#include <utility>

#include "statement/function/call_body.h"
#include "statement/function/function.h"

namespace qx::call_body {

// self, then args[0..n) moved, in one vector.
inline args_type member_vector(const any& self, any* args, std::size_t n) {
    args_type v;
    v.reserve(n + 1);
    v.push_back(self);
    for (std::size_t i = 0; i < n; ++i) v.push_back(std::move(args[i]));
    return v;
}

// A member call of any other routine: out of line, so that the common one
// keeps its registers.
[[gnu::noinline]] inline any call_member_other(const function* f, const any& self, any* args, std::size_t n) {
    args_type v = member_vector(self, args, n);
    return function::call_taking(f, v.data(), v.size());
}

// A call at a place the last call there left with other names (or none):
// the general binding, over one array; on the stack for as many as a member
// call site holds (a vector cost an allocation each time).
[[gnu::noinline]] inline void bind_member_first(const function* f, scope_frame& frame, const any& self, any* args,
                                                std::size_t n) {
    constexpr std::size_t held = 8;
    if (n + 1 > held) [[unlikely]] {
        args_type v = member_vector(self, args, n);
        bind_positional(f, frame, v.data(), n + 1);
        return;
    }
    // What the binding leaves is released first to last, as the vector's end released it.
    struct in_order {
        any v[held];
        std::size_t n;
        ~in_order() {
            for (std::size_t i = 0; i < n; ++i) v[i].recycle();
        }
    } a;
    a.n = n + 1;
    a.v[0] = self;
    for (std::size_t i = 0; i < n; ++i) a.v[i + 1] = std::move(args[i]);
    bind_positional(f, frame, a.v, n + 1);
}

// call_positional<run_body<scope_frame>> for the arguments self, args[0..n).
// CheckStack: false for a member call site, which checks the stack before its
// operands.
template <bool CheckStack>
[[gnu::always_inline]] inline any call_member(const function* f, const any& self, any* args, std::size_t n) {
    if (f->mCall != &function::call_rr) [[unlikely]]
        return call_member_other(f, self, args, n);
    check_script_thread();
    process_context& process = *current_process;
    process.poll_event();
    if (n + 1 != f->mArity) [[unlikely]]
        wrong_count(f->mArity, n + 1);
    if constexpr (CheckStack) qx_impl::check_stack();
    scope_frame frame(f, process, runtime_of(f->mContext));
#ifdef QX_DEBUGGER_HOOKS
    // Tested here: a site with several calls in it made announce() a call of its own.
    if (f->mBreakpoint) [[unlikely]]
        frame.announce();
#endif
    domain_type& scope = frame.scopes.active().back();
    if (scope.identity() == f->mLayout) [[likely]]
        scope.rebind_taking(self, args, n);
    else
        bind_member_first(f, frame, self, args, n);
    return run_body(f, frame);
}

// Binds args[0..N) in the frame's scope: moved into the function's own kept
// names without a loop, else as bind_positional binds them.
template <std::size_t N, class Frame>
[[gnu::always_inline]] inline void bind_counted(const function* f, Frame& frame, any* args) {
    domain_type& scope = frame.scopes.active().back();
    if (scope.identity() == f->mLayout) [[likely]]
        scope.rebind_count_taking<N>(args);
    else
        bind_positional(f, frame, args, N);
}

// call_positional<run_body<scope_frame>, false> over args[0..N), N known
// at the site (a member call site's object and arguments): the scope's values
// come and go without a loop.
template <std::size_t N>
[[gnu::always_inline]] inline any call_counted(const function* f, any* args) {
    check_script_thread();
    process_context& process = *current_process;
    process.poll_event();
    if (N != f->mArity) [[unlikely]]
        wrong_count(f->mArity, N);
    call_frame<true, N> frame(f, process, runtime_of(f->mContext));
    frame.announce();
    bind_counted<N>(f, frame, args);
    return run_body(f, frame);
}

// call_positional<run_body<scope_frame>, false> of the member function f
// whose body is the return ret alone, over args[0..N) (the object first, N
// the function's arity, as the caller checked), for a condition: what
// ret->run_for_condition_in answers, the value into out when it is -1. The
// count known, the scope's values come and go without a loop.
template <std::size_t N>
[[gnu::always_inline]] inline int call_condition(const function* f, statement_return* ret, any* args, any& out) {
    check_script_thread();
    process_context& process = *current_process;
    process.poll_event();
    call_frame<true, N> frame(f, process, runtime_of(f->mContext));
    frame.announce();
    bind_counted<N>(f, frame, args);
    return ret->run_for_condition_in(frame.instance, out);
}

}  // namespace qx::call_body
