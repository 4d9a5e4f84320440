// The handlers of calls by name of built-in functions (direct_methods.h).
#include <atomic>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <memory>

#include "quenscript/stack_guard.h"
#include "runtime/layout.h"

#include "runtime/direct_methods.h"
#include "runtime/eval/direct_args.h"
#include "runtime/eval/text_calls.h"
#include "runtime/runtime.h"

namespace qx {

namespace {

// The end of a built-in function's direct call, its arguments made: fn runs
// only while the callee still holds the holder h it was recognised by (an
// argument may rebind it); otherwise the arguments go to the general call.
any finish_builtin_direct(direct_method_fn fn, const any& callee, const any::baseHolder* h, direct_args& args) {
    if (callee.content->data == h) [[likely]]
        return fn(args.v, args.n);
    args_type vector;
    vector.reserve(args.n);
    for (std::size_t i = 0; i < args.n; ++i) vector.push_back(std::move(args.v[i]));
    args.n = 0;
    if (!callee.is<callable>()) throw runtime_error("Unsupported operator operations(Fcall).");
    return run_callable(callee, vector);
}

// A built-in function's direct call: its arguments evaluated in place, then
// finish_builtin_direct. The callee may be a name's record read in place:
// the arguments read in place run no script code, so it stays what it was;
// one that takes parse_expr may rebind the name or assign the record, so
// the handle is copied right before it, as a call holds the callee it read
// before its arguments.
[[gnu::noinline]] any call_builtin_direct(runtime_type& rt, direct_method_fn fn, const any& callee,
                                          const expr_list* trees) {
    const any::baseHolder* h = callee.content->data;
    const any* held = &callee;
    any kept;
    direct_args args;
    eval_direct_arguments(rt, trees, args, [&]() noexcept {
        if (held != &kept) {
            kept = *held;
            held = &kept;
        }
    });
    return finish_builtin_direct(fn, *held, h, args);
}

// What a built-in call site met last: the callee's holder and its routine.
// The holder is pinned (call_pins) while it is remembered, so no other holder
// can take its address; comparing the address is then the whole check. One
// small table per thread, indexed by the call's node.
// With them the site's argument token and its trees when a direct call
// holds them (direct_arguments_fit), else no routine.
struct builtin_site {
    const void* site = nullptr;
    any::baseHolder* holder = nullptr;
    direct_method_fn fn = nullptr;
    const token_base* arguments = nullptr;
    const expr_list* trees = nullptr;
};
constexpr std::size_t builtin_site_count = 64;

// On the heap, as the member call sites are.
thread_local builtin_site* builtin_sites = nullptr;

[[gnu::noinline, gnu::cold]] builtin_site* make_builtin_sites() {
    struct owner {
        std::unique_ptr<builtin_site[]> table{new builtin_site[builtin_site_count]};
        ~owner() {
            for (std::size_t i = 0; i < builtin_site_count; ++i) unpin_callable_holder(table[i].holder);
        }
    };
    thread_local owner kept;
    builtin_sites = kept.table.get();
    return builtin_sites;
}

[[gnu::always_inline]] inline builtin_site& builtin_site_of(const void* n) {
    builtin_site* sites = builtin_sites;
    if (!sites) [[unlikely]]
        sites = make_builtin_sites();
    const auto p = reinterpret_cast<std::uintptr_t>(n);
    return sites[((p >> 4) ^ (p >> 10)) & (builtin_site_count - 1)];
}

// The site met another callee or arguments: the full check of the holder's
// type, and whether a direct call holds the arguments.
[[gnu::noinline]] const builtin_site& remember_builtin(builtin_site& e, const void* n, std::size_t k,
                                                       const any& callee, token_base* arguments) {
    static constexpr builtin_site none{};
    direct_method_fn fn = direct_function_of(k, callee);
    if (!fn) return none;
    const expr_list* trees;
    if (!direct_arguments_fit(arguments, trees)) fn = nullptr;
    any::baseHolder* h = callee.content->data;
    pin_callable_holder(h);
    any::baseHolder* old = e.holder;
    e = builtin_site{n, h, fn, arguments, trees};
    unpin_callable_holder(old);
    return e;
}

// The entry that answers for the site n calling callee with arguments: the
// one remembered, or the one found now.
[[gnu::always_inline]] inline const builtin_site& builtin_entry(const void* n, std::size_t k, const any& callee,
                                                                token_base* arguments) {
    builtin_site& e = builtin_site_of(n);
    if (e.site != n || e.holder != callee.content->data || e.arguments != arguments) [[unlikely]]
        return remember_builtin(e, n, k, callee, arguments);
    return e;
}

}  // namespace

any runtime_type::parse_builtin_call(const node* n, std::size_t k) {
    qx_impl::check_stack();
    const node* l = n->left;
    token_base* arguments = n->right ? n->right->data : nullptr;
    if (l && l->data && l->data->type() == token_types::id && !member_layouts_off()) [[likely]] {
        // The name's record read in place, as its handler reads it: a direct
        // call copies it only before an argument that may run script code.
        const any& callee = name_at(l);
        if (callee.content) [[likely]] {
            const builtin_site& e = builtin_entry(n, k, callee, arguments);
            if (e.fn) [[likely]]
                return call_builtin_direct(*this, e.fn, callee, e.trees);
        }
        return parse_fcall(any(callee), arguments);
    }
    any callee = parse_expr(l);
    if (callee.content && !member_layouts_off()) [[likely]] {
        const builtin_site& e = builtin_entry(n, k, callee, arguments);
        if (e.fn) [[likely]]
            return call_builtin_direct(*this, e.fn, callee, e.trees);
    }
    return parse_fcall(callee, arguments);
}

namespace {
// The index to_string is registered under, set before its handler is given out.
std::atomic<std::size_t> to_string_index{0};
}  // namespace

any on_to_string_call(runtime_type& rt, const runtime_type::node* n) {
    return rt.parse_builtin_call(n, to_string_index.load(std::memory_order_relaxed));
}

void to_string_operand(runtime_type& rt, const runtime_type::node* n, any& out, number_text& text) {
    text.size = 0;
    qx_impl::check_stack();
    any callee = rt.parse_expr(n->left);
    token_base* arguments = n->right ? n->right->data : nullptr;
    if (callee.content && !member_layouts_off()) [[likely]] {
        const builtin_site& e = builtin_entry(n, to_string_index.load(std::memory_order_relaxed), callee, arguments);
        const direct_method_fn fn = e.fn;
        const expr_list* trees = e.trees;
        if (fn) [[likely]] {
            // fn is to_string's routine, the only one this site's index finds.
            if (!trees || trees->size() != 1) {
                out = call_builtin_direct(rt, fn, callee, trees);
                return;
            }
            const any::baseHolder* h = callee.content->data;
            const expr_tree& t = trees->front();
            if (!t.root) throw qv::error("E000E");
            any v;
            read_direct_argument(rt, t.root, v);
            if (callee.content->data == h && v.is<numeric>() && v.unsafe_cval<numeric>().is_integer) [[likely]] {
                // numeric_to_text of a whole number, which the routine gives.
                const auto r = std::to_chars(text.digits, text.digits + sizeof text.digits,
                                             v.unsafe_cval<numeric>().value.i);
                text.size = static_cast<std::uint8_t>(r.ptr - text.digits);
                return;
            }
            direct_args args;
            args.push(std::move(v));
            out = finish_builtin_direct(fn, callee, h, args);
            return;
        }
    }
    out = rt.parse_fcall(callee, arguments);
}

template <std::size_t K>
any runtime_type::on_builtin_call(runtime_type& rt, const node* n) {
    return rt.parse_builtin_call(n, K);
}

// Chosen once when the node is decoded: other calls pay nothing for it.
runtime_type::eval_handler runtime_type::builtin_call_handler(const node* n) noexcept {
    static constexpr eval_handler builtin[] = {on_builtin_call<0>, on_builtin_call<1>, on_builtin_call<2>,
                                               on_builtin_call<3>, on_builtin_call<4>, on_builtin_call<5>,
                                               on_builtin_call<6>, on_builtin_call<7>};
    static_assert(std::size(builtin) == direct_function_limit);
    // to_string has a handler of its own, which a sum tells apart.
    auto handler_of = [](std::size_t k) -> eval_handler {
        if (direct_function_at(k).name != "to_string") return builtin[k];
        to_string_index.store(k, std::memory_order_relaxed);
        return on_to_string_call;
    };
    // The callee: the function's name, or the function itself where the
    // compiler put in the value of a built-in name.
    const node* l = n->left;
    const token_base* head = l ? l->data : nullptr;
    if (head && head->type() == token_types::id) {
        const int k = direct_function_index(static_cast<const token_id*>(head)->id.name);
        if (k >= 0) return handler_of(static_cast<std::size_t>(k));
    } else if (head && head->type() == token_types::value) {
        const any& v = static_cast<const token_value*>(head)->data;
        for (std::size_t k = 0; k < direct_function_limit; ++k)
            if (direct_function_at(k).holder && direct_function_of(k, v)) return handler_of(k);
    }
    return nullptr;
}

}  // namespace qx
