#include "statement/function/function.h"

#include <utility>

#include "lexer/name_table.h"
#include "runtime/context.h"
#include "runtime/layout.h"
#include "runtime/runtime.h"
#include "quenscript/process.h"
#include "quenscript/script_thread.h"
#include "quenscript/stack_guard.h"
#include "statement/compiled/forms.h"
#include "statement/compiled/result.h"
#include "statement/compiled/returning.h"
// The call body runs debugger_step() and the function breakpoint hook inline
// here: this file is built in both flavours, with and without the hooks.
#include "statement/function/call_body.h"
#include "statement/function/definition.h"
#include "statement/function/member_body.h"
#include "statement/function/pair_call.h"
#include "statement/resolve/names.h"
#include "statement/statement.h"

namespace qx {

namespace call_body {

void pop_scopes_above(runtime_type& instance, std::size_t depth) noexcept {
    instance.scopes.remove_domains_above(depth);
}

void throw_barred() { throw lang_error("Asynchronous waiting only available on native functions."); }

void wrong_count(std::size_t expected, std::size_t provided) {
    throw runtime_error("Wrong size of arguments. Expected " + std::to_string(expected) + ", provided " +
                        std::to_string(provided));
}

any tail_value(statement_return* s) { return s->run_for_value(); }

}  // namespace call_body

using namespace call_body;


function::function(std::shared_ptr<context_type> ctx, std::string decl, statement_base* stmt, bool vargs,
                   bool lambda, std::vector<std::string> args, std::deque<statement_base*> body)
    : mContext(std::move(ctx)),
      mIsVargs(vargs),
      mIsLambda(lambda),
      mDecl(std::move(decl)),
      mStmt(stmt),
      mArgs(std::move(args)),
      mBody(std::move(body)),
      mCall(choose(vargs, lambda, mArgs.empty())) {
    const bool fast = !names_fixed_off() && !compiled::tree_walk_only();
    mTailReturn = !mBody.empty() && mBody.back()->get_type() == statement_types::return_ && fast;
    // Run in the frame's instance: only a return of the function's own context.
    mSoleReturn = mTailReturn && mBody.size() == 1 && mBody.front()->context == mContext;
    mKeepsScope = fast;
    hash_args();
}

void function::hash_args() {
    mArity = mArgs.size();
    mArgKeys.clear();
    mLayout = mKeptLayout = 0;
    for (std::size_t i = 0; i < mArgs.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (mArgs[i] == mArgs[j]) return;
    mArgKeys.reserve(mArgs.size());
    std::vector<scope_key> keys;
    keys.reserve(mArgs.size());
    for (const std::string& a : mArgs) {
        const std::size_t hash = std::hash<std::string_view>{}(a);
        mArgKeys.push_back({intern_name(a, hash), hash});
        keys.push_back({hash, keys.size(), mArgKeys.back().text});
    }
    // A variadic function binds other names than its list: its scope keeps an
    // identity of its own; so does every call where names are looked up by name
    // for tests (the reference the shared layout is compared with).
    if (!mIsVargs && !member_layouts_off()) mLayout = layout_of(keys.data(), keys.size());
    // A layout names at least one parameter; a call's end keeps at most kept_slots.
    if (mKeepsScope && mArity <= domain_manager::kept_slots) mKeptLayout = mLayout;
}

function::call_routine function::choose(bool vargs, bool lambda, bool no_args) noexcept {
    if (vargs) return call_vv;
    if (!lambda) return call_rr;
    return no_args ? call_el : call_rl;
}

any function::call_el(const function* f, args_type& args) {
    check_script_thread();
    current_process->poll_event();
    if (!args.empty())
        throw runtime_error("Wrong size of arguments. Expected none, provided " + std::to_string(args.size()));
    qx_impl::check_stack();
    bare_frame frame(f, *current_process, runtime_of(f->mContext));
    frame.announce();
    return eval_body(f, frame);
}


any function::call_rl(const function* f, args_type& args) {
    return call_positional<eval_body<scope_frame>>(f, args.data(), args.size());
}

any function::call_rr(const function* f, args_type& args) {
    return call_positional<run_body<scope_frame>>(f, args.data(), args.size());
}

any function::call_taking(const function* f, any* args, std::size_t n) {
    if (f->mCall == call_rr) [[likely]]
        return call_positional<run_body<scope_frame>>(f, args, n);
    if (f->mCall == call_rl) return call_positional<eval_body<scope_frame>>(f, args, n);
    // The other routines read a vector; its release order is the array's.
    args_type v(std::make_move_iterator(args), std::make_move_iterator(args + n));
    return f->mCall(f, v);
}

any function::call_taking_checked(const function* f, any* args, std::size_t n) {
    if (f->mCall == call_rr) [[likely]]
        return call_positional<run_body<scope_frame>, false>(f, args, n);
    return call_taking(f, args, n);
}

any function::call_member_taking(const function* f, const any& self, any* args, std::size_t n) {
    return call_member<true>(f, self, args, n);
}

any function::call_member_taking_checked(const function* f, const any& self, any* args, std::size_t n) {
    return call_member<false>(f, self, args, n);
}

any function::call_vv(const function* f, args_type& args) {
    check_script_thread();
    current_process->poll_event();
    const char* implicit = f->mIsMember ? "this" : (f->mIsLambda && f->mBindSelf ? "self" : nullptr);
    // The implicit first argument must be there; it is never read past the end.
    if (implicit && args.empty())
        throw runtime_error("Wrong size of arguments. Expected at least 1, provided 0");
    qx_impl::check_stack();
    scope_frame frame(f, *current_process, runtime_of(f->mContext));
    frame.announce();
    fresh_scope(frame);
    std::size_t first = 0;
    if (implicit) {
        frame.scopes.add_var_no_return(implicit, args[0]);
        first = 1;
    }
    any packed = any::make<array_type>();
    array_type& items = packed.unsafe_val<array_type>();
    for (std::size_t i = first; i < args.size(); ++i) items.push_back(args[i]);
    if (!f->mArgs.empty()) frame.scopes.add_var_no_return(f->mArgs.front(), packed);
    packed.recycle();
    // A variadic lambda's body runs as its return statement, like any function body:
    // the statement can stop under the debugger.
    return run_body(f, frame);
}

// --- calls from native code with two lent arguments ---------------------------

pair_call::pair_call(const function* f) : f_(f) {
    // A lambda with an expression body whose two parameters are read by slot.
    formable_ = f->mCall == function::call_rl && f->mArgs.size() == 2 && f->mArgKeys.size() == 2 && f->mStmt &&
                !names_fixed_off() && !compiled::tree_walk_only();
}

pair_call::~pair_call() = default;

int pair_call::operator()(const any& a, const any& b, any& out) {
    // Copies share the records, as the argument vector's copies did.
    any args[2] = {a, b};
    if (!form_) [[unlikely]] {
        if (formable_ && ++calls_ > form_after) {
            form_ = std::make_unique<compiled::test>(lambda_body_tree(f_->mStmt));
            // The general condition's answer is not the call's value: no form then.
            if (form_->general()) formable_ = false, form_.reset();
        }
        if (!form_) {
            out = function::call_taking(f_, args, 2);
            return -1;
        }
    }
    // call_positional<eval_body<scope_frame>>, the body tried through its form first.
    const function* f = f_;
    check_script_thread();
    process_context& process = *current_process;
    process.poll_event();
    qx_impl::check_stack();
    scope_frame frame(f, process, runtime_of(f->mContext));
    frame.announce();
    bind_positional(f, frame, args, 2);
    const int r = form_->check.load(std::memory_order_relaxed)(*form_, frame.instance);
    if (r >= 0) [[likely]]
        return r;
    out = eval_body(f, frame);
    return -1;
}

void function::add_reserve_var(const std::string& name, bool member) {
    mIsMember = member;
    if (!mIsVargs) {
        std::vector<std::string> fresh;
        fresh.reserve(mArgs.size() + 1);
        fresh.push_back(name);
        for (const std::string& a : mArgs) {
            if (a == name) throw runtime_error("Overwrite the default argument \"" + name + "\".");
            fresh.push_back(a);
        }
        mArgs = std::move(fresh);
        hash_args();
    }
    const std::size_t p = mDecl.find('(');
    const std::size_t q = mDecl.rfind(')');
    if (p == std::string::npos || q == std::string::npos || q < p) return;
    std::string head = mDecl.substr(0, p + 1);
    std::string tail = mDecl.substr(q);
    if (!mIsVargs && mArgs.size() == 1)
        mDecl = head + "this" + tail;
    else
        mDecl = head + "this" + (mIsVargs ? ", ..." : ", ") + mDecl.substr(p + 1, q - p - 1) + tail;
}

}  // namespace qx
