// The routines the runtime takes from the layer above it, the statements,
// whose headers it may not include: one table, filled once by the first
// instance made (instance/instance.cpp, from statement/seams.h) before any
// script runs. An entry left empty (no instance made yet) has the runtime take
// its general path.
#pragma once
#include "runtime/runtime.h"

namespace qx {

// The call of a structure's member function at a member call site a.name(...),
// with its arguments held in place (runtime/eval/member_calls.h): object, the
// receiver; method, the member's record (a callable of kind member_function);
// trees, the argument trees (nullptr for none), which fit.
using member_function_call = any (*)(runtime_type& rt, const any& object, const any& method, const expr_list* trees);

// The handler a member call site is decoded into, or nullptr for the operator's
// general handler. It answers for the node it is given, when it is decoded.
using member_site_chooser = runtime_type::eval_handler (*)(const runtime_type::node* n) noexcept;

struct statement_seams {
    // The first evaluation of a call site f(...): it evaluates the call and
    // gives the node a handler for what it met (statement/function/call_site.h).
    // Empty, every call site takes runtime_type::general_call.
    runtime_type::eval_handler call_site_learner = nullptr;
    // The handler of a member call site a.name(...) (eval/dispatch.cpp).
    member_site_chooser member_call_site_for = nullptr;
    // The call of a member function found at such a site, giving what the
    // general call gives (eval/access.cpp). Empty, or with member layouts off
    // (the reference for tests), the general call serves.
    member_function_call script_member_call = nullptr;
};

inline constinit statement_seams seams{};

}  // namespace qx
