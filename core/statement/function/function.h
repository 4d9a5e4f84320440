// The function object behind every script-defined callable: named functions,
// member functions and lambdas. A qx::callable holds a copy; calling it runs one
// of four call routines, each setting up and tearing down one call frame.
#pragma once
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "lexer/name_table.h"
#include "lexer/var_id.h"
#include "quenscript/value.h"

namespace qx {

class context_type;
class statement_base;

class function {
public:
    using call_routine = any (*)(const function*, args_type&);

    // The context that defined the function: its instance gives scopes, flags and evaluator.
    std::shared_ptr<context_type> mContext;
    // The debugging fields exist in both builds so that the layout agrees; only
    // the debugger build reads the flag and the declaration text.
    bool mBreakpoint = false;
    // Set by add_reserve_var; call_vv then binds "this".
    bool mIsMember = false;
    // One packed parameter receives the (remaining) arguments as an array.
    bool mIsVargs = false;
    // Made from a lambda: the body is one return statement whose tree is evaluated.
    bool mIsLambda = false;
    // A variadic lambda whose body names "self": only then is argument 0 bound to it.
    bool mBindSelf = false;
    // The last body statement is a return, which hands its value back directly
    // instead of through the return slot (off where every call takes the general path).
    bool mTailReturn = false;
    // The body is that return alone: it runs without the body loop.
    bool mSoleReturn = false;
    // A call's scope that ends holding exactly the parameters keeps their names
    // for the next call at its place (off where every call takes the general path).
    bool mKeepsScope = false;
    std::string mDecl;
    // The defining statement; for a lambda, the return statement that is its body
    // (every build evaluates its tree).
    statement_base* mStmt = nullptr;
    // The layout identity (runtime/layout.h) of a call scope holding exactly the
    // parameters, in order: a call's scope takes it, so a parameter read in one
    // call finds its slot in the next with one compare. 0 when there is none.
    scope_identity mLayout = 0;
    // mLayout when mKeepsScope and the parameters are few enough to keep
    // (domain_manager::kept_slots), else 0: what a call's end keeps its
    // scope's names for, read there without a test of the flag or the count.
    scope_identity mKeptLayout = 0;
    std::vector<std::string> mArgs;
    // mArgs.size(), kept beside it: what every call compares its count with.
    std::size_t mArity = 0;
    // mArgs as kept texts with their hashes (lexer/name_table.h), found once, so a
    // call binds its parameters without hashing, searching or copying a name; empty
    // when two parameters share a name (the general binding then refuses the second).
    std::vector<kept_name> mArgKeys;
    std::deque<statement_base*> mBody;
    call_routine mCall = call_rr;

    function() = default;
    function(std::shared_ptr<context_type> ctx, std::string decl, statement_base* stmt, bool vargs, bool lambda,
             std::vector<std::string> args, std::deque<statement_base*> body);

    any operator()(args_type& args) const { return mCall(this, args); }

    // Lambda without parameters, lambda with parameters, named function, variadic function.
    static any call_el(const function* f, args_type& args);
    static any call_rl(const function* f, args_type& args);
    static any call_rr(const function* f, args_type& args);
    static any call_vv(const function* f, args_type& args);
    // What f->mCall gives for the arguments args[0..n), taken as from a call's
    // vector (each handle moves into the parameter it binds): for callers that
    // hold the arguments in place, without a vector.
    static any call_taking(const function* f, any* args, std::size_t n);
    // As call_taking, for a caller that checked the machine stack right before
    // (a script call site checks it before its operands).
    static any call_taking_checked(const function* f, any* args, std::size_t n);
    // As call_taking with self before args[0..n): a member function's call,
    // binding "this" (a copy of self) and the arguments without a vector.
    static any call_member_taking(const function* f, const any& self, any* args, std::size_t n);

    // Turns the function into a member function: name becomes the first parameter
    // (a variadic function keeps its list) and the declaration text shows "this".
    void add_reserve_var(const std::string& name, bool member);

    // The routine that the flags and the parameter list call for.
    static call_routine choose(bool vargs, bool lambda, bool no_args) noexcept;

    // As call_member_taking, for a member call site that checked the machine
    // stack before its operands.
    static any call_member_taking_checked(const function* f, const any& self, any* args, std::size_t n);

private:
    void hash_args();
};

// The same layout in every deliverable.
static_assert(sizeof(function) == 224);
static_assert(offsetof(function, mDecl) == 24, "the flags fill what was padding");

// Whether a function runs with one of this core's routines (a script function).
[[gnu::always_inline]] inline bool script_routine(function::call_routine r) noexcept {
    return r == function::call_rr || r == function::call_rl || r == function::call_el || r == function::call_vv;
}

}  // namespace qx

#ifdef QX_DEBUGGER_HOOKS
// Every program that links the debugger build of the core defines both (and the
// step hook of statement/statement.h); the core has no default, so a program that
// forgets one fails to link instead of never stopping.
// Called by every call of a function whose breakpoint flag is set, after its frame is pushed.
void qx_debugger_func_callback(const std::string& declaration, qx::statement_base* statement);
// Called when a function definition runs at the global level.
void qx_debugger_func_breakpoint(const std::string& name, const qx_impl::any& value);
#endif
