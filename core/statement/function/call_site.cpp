#include "statement/function/call_site.h"

#include <new>
#include <utility>

#include "quenscript/stack_guard.h"
#include "runtime/runtime.h"
#include "statement/compiled/forms.h"
#include "statement/function/function.h"
#include "statement/resolve/names.h"

namespace qx {

namespace {

using node = runtime_type::node;

// The arguments a script site holds in place: at most this many.
constexpr std::size_t held_capacity = 6;

// Released first to last, as a call's argument vector releases them. Only the
// first n are made: a site passes fewer than it could hold.
struct held_args {
    union {
        any v[held_capacity];
    };
    std::size_t n = 0;
    held_args() noexcept {}
    ~held_args() {
        for (std::size_t i = 0; i < n; ++i) v[i].~any();
    }
    void push(any a) noexcept { new (&v[n++]) any(std::move(a)); }
};

// The script function a callable value runs, when this core made it; else nullptr
// (a native, a bound method, a non-callable, another deliverable's function).
[[gnu::always_inline]] inline const function* script_function(const callable& c) {
    const function* f = c.func.target<function>();
    if (!f) return nullptr;
    const function::call_routine r = f->mCall;
    return r == function::call_rr || r == function::call_rl || r == function::call_el || r == function::call_vv ? f
                                                                                                               : nullptr;
}

[[gnu::always_inline]] inline const function* script_callee(const any& callee) {
    return callee.is<callable>() ? script_function(callee.unsafe_val<callable>()) : nullptr;
}

// The site's argument trees when it passes at most held_capacity and expands no
// array; trees is nullptr for a site without arguments.
bool arguments_fit(const token_base* arguments, const expr_list*& trees) noexcept {
    trees = nullptr;
    if (!arguments || arguments->type() != token_types::arglist) return !arguments;
    trees = &static_cast<const token_arglist*>(arguments)->trees;
    if (trees->size() > held_capacity) return false;
    for (const expr_tree& t : *trees)
        if (!t.root || (t.root->data && t.root->data->type() == token_types::expand)) return false;
    return true;
}

// A callee or an argument, as parse_expr gives it. A name is read as its
// handler reads it (name_at, runtime.h): the dispatch through the handler cost
// more than the read itself.
[[gnu::always_inline]] inline any site_operand(runtime_type& rt, const node* e) {
    const token_base* t = e ? e->data : nullptr;
    if (t && t->type() == token_types::id) [[likely]]
        return rt.name_at(e);
    return rt.parse_expr(e);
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
    held_args args;
    if constexpr (!NoArguments) {
        if (arguments) {
            for (const expr_tree& t : static_cast<token_arglist*>(arguments)->trees) {
                args.push(qx::lvalue(site_operand(rt, t.root)));
            }
        }
        // An argument may have assigned another value to the callee's record.
        if (!callee.is<callable>()) throw runtime_error("Unsupported operator operations(Fcall).");
    }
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

// A site that met a script function.
any on_script_site(runtime_type& rt, const node* n) {
    // What the general call checks before its operands.
    qx_impl::check_stack();
    const any callee = site_operand(rt, n->left);
    return call_held<false>(rt, n, callee);
}

// The same for a site without arguments.
any on_script_site_bare(runtime_type& rt, const node* n) {
    qx_impl::check_stack();
    const any callee = site_operand(rt, n->left);
    return call_held<true>(rt, n, callee);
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
    runtime_type::redecode(n, on_script_site);
    return call_held<false>(rt, n, callee);
}

}  // namespace

void install_call_sites() noexcept { runtime_type::call_site_learner = learn_call_site; }

bool is_script_site(const expr_tree::node* n) noexcept {
    const auto handler = __atomic_load_n(&n->decoded, __ATOMIC_RELAXED);
    return handler == reinterpret_cast<void (*)()>(on_script_site) ||
           handler == reinterpret_cast<void (*)()>(on_script_site_bare);
}

}  // namespace qx
