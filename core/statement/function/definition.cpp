/*
 * Turns function definitions and returns into run-time effects. Running a definition wraps its
 * function object in a protected callable and defines that under the function's name; the body
 * waits for a call. Running a return evaluates its expression, then passes the value on through
 * the current call frame and a flag on the instance. The bindings methods describe the same names
 * to a walk, so they have to agree with what the call routines bind.
 */
#include "statement/function/definition.h"

#include <ostream>
#include <utility>

#include "compiler/compiler.h"
#include "runtime/context.h"
#include "runtime/runtime.h"
#include "statement/compiled/result.h"
#include "statement/compiled/returning.h"
#include "statement/resolve/names.h"
#include "statement/struct_ns/member_function.h"

namespace qx {

// Initialisation follows member order: mFunc copies decl, args and body before mDecl, mArgs and
// mBody take them by move. Declaring mFunc after those members would leave it built from
// moved-from values.
statement_function::statement_function(std::shared_ptr<context_type> ctx, std::uint64_t line, std::string name,
                                       std::string decl, std::vector<std::string> args, statement_list body,
                                       bool override_, bool vargs)
    : statement_base(ctx, line),
      mName(std::move(name)),
      mNameId(mName),
      mFunc(ctx, decl, this, vargs, false, args, body),
      mOverride(override_),
      mDecl(std::move(decl)),
      mArgs(std::move(args)),
      mBody(std::move(body)),
      mReturning(!names_fixed_off() && !compiled::tree_walk_only()) {}

statement_function::~statement_function() = default;

void statement_function::run_impl() {
    debugger_step();
    // Every instance's member runs this statement's function object (member_function.h).
    any value = mIsMember ? any::make_protect<callable>(share_function(mFunc, callable::member_function))
                          : any::make_protect<callable>(callable{std::function<any(args_type&)>(mFunc), callable::plain});
    domain_manager& scopes = runtime_of(context).scopes;
#ifdef QX_DEBUGGER_HOOKS
    if (!mIsMember && scopes.own_stack().size() == 1) qx_debugger_func_breakpoint(mName, value);
#endif
    scopes.define(mNameId, value, mOverride);
}

void statement_function::dump(std::ostream& os) const {
    os << "< BeginFunction: ID = \"" << mName << '"' << (mOverride ? ", Override = True >\n" : ", Override = False >\n")
       << "< FunctionArgs = {";
    for (const std::string& a : mArgs) os << "< ID = \"" << a << "\" >";
    os << "} >\n< Body >\n";
    for (const statement_base* s : mBody) s->dump(os);
    os << "< EndFunction >\n";
}

statement_return::statement_return(std::shared_ptr<context_type> ctx, std::uint64_t line, expr_tree tree)
    : statement_base(std::move(ctx), line), mTree(std::move(tree)) {}

statement_return::~statement_return() = default;

void statement_return::run_impl() {
    debugger_step();
    frame_stack& frames = current_process->frames;
    if (frames.empty()) throw runtime_error("Return outside function.");
    runtime_type& inst = runtime_of(context);
    any value = inst.parse_expr(mTree.root);
    // Evaluating the expression can run further calls, so the stack is tested again and back() is
    // taken only now. If evaluation throws, slot and flag stay untouched.
    if (frames.empty()) throw runtime_error("Return outside function.");
    frames.back().result = std::move(value);
    inst.return_flag = true;
}

void statement_return::dump(std::ostream& os) const {
    os << "< Return: ";
    compiler_type::dump_expr(mTree.begin(), os);
    os << " >\n";
}

// The body runs in a call scope that holds the parameters the call routine binds.
void statement_function::bindings(binding_walk& walk) const {
    std::vector<std::string> parameters;
    // mFunc.mArgs already starts with the name add_reserve_var put in front: for written
    // parameters a, b it holds three entries. A variadic list gets no such entry, so "this" is
    // added here, in the order call_vv binds.
    if (!mFunc.mIsVargs) {
        parameters = mFunc.mArgs;
    } else {
        if (mFunc.mIsMember) parameters.push_back("this");
        if (!mFunc.mArgs.empty()) parameters.push_back(mFunc.mArgs.front());
    }
    walk.function_body(parameters, mFunc.mBody);
    walk.binds(mName);
}

void statement_return::bindings(binding_walk& walk) const { walk.reads(mTree); }

}  // namespace qx
