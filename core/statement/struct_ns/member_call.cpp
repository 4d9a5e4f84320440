#include "statement/struct_ns/member_call.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <new>
#include <typeinfo>
#include <utility>

#include "quenscript/foreign_layouts.h"
#include "quenscript/stack_guard.h"
#include "runtime/eval/direct_args.h"
#include "runtime/eval/leaf.h"
#include "runtime/eval/member_calls.h"
#include "runtime/runtime.h"
#include "statement/compiled/element.h"
#include "statement/compiled/forms.h"
#include "statement/compiled/native_call.h"
#include "statement/function/call_args.h"
#include "statement/function/definition.h"
#include "statement/function/function.h"
// The member call runs debugger_step() and the function breakpoint hook inline
// here: this file is built in both flavours, with and without the hooks.
#include "statement/function/member_body.h"
#include "statement/resolve/names.h"
#include "statement/struct_ns/member_function.h"

namespace qx {

namespace {

static_assert(call_args::capacity >= member_call_capacity);

// A shared_function fits a std::function's own store: the store's first word
// is its target (foreign_layouts.h). Learnt from a probe at start-up.
constinit std::uintptr_t shared_manager = foreign::unknown_word;

void learn_shared_words() noexcept {
    const function probe_target;
    const decltype(callable::func) probe{shared_function{&probe_target}};
    const shared_function* held = probe.target<shared_function>();
    if (!held || held->target != &probe_target) return;
    shared_manager = foreign::manager_if_first(probe, &probe_target);
}

// f when it runs with a script routine other than a named function's, else
// nullptr: out of line, so that the common test is one compare, not four.
[[gnu::noinline]] const function* other_script_member(const function* f) noexcept {
    return script_routine(f->mCall) ? f : nullptr;
}

// The script function the callable runs when this core made it (its routine is
// one of this core's), else nullptr.
[[gnu::always_inline]] inline const function* script_member(const callable& c) noexcept {
    // Most member callables run the definition's function object: told by the
    // wrapper's words, without a call of its manager.
    const function* f;
    if (foreign::manager_of(c.func) == shared_manager) [[likely]] {
        f = foreign::first_pointer<function>(c.func);
    } else {
        const shared_function* shared = c.func.target<shared_function>();
        f = shared ? shared->target : script_function_of(c);
    }
    if (!f) return nullptr;
    const function::call_routine r = f->mCall;
    if (r == function::call_rr) [[likely]]
        return f;
    return other_script_member(f);
}

// The record the member function was found in gives this callable: the
// holder's type answers the common case; const_val the rest, with its error.
[[gnu::always_inline]] inline const callable& callable_in(const any& method) {
    return method.content && &typeid(*method.content->data) == &typeid(any::holder<callable>)
               ? method.unsafe_val<callable>()
               : method.const_val<callable>();
}

// A call without arguments: nothing runs between the lookup and the call, so
// the record found is the one called, and the pin alone keeps its callable
// for the call (a record's release runs no script code). Checked: the caller
// checked the machine stack before its operands, as the call would check it,
// and found the record by layout_member_function, which checked its holder's type.
template <bool Checked>
[[gnu::always_inline]] inline any call_member_bare(const any& object, const any& found) {
    const callable& c = Checked ? found.unsafe_val<callable>() : callable_in(found);
    const function* f = script_member(c);
    if (!f) [[unlikely]] {
        const any method = found;
        args_type v{object};
        return run_callable(method, v);
    }
    const callable_pin pin{c, found.content->data};
    // The site's call runs here whole; the runtime's sites call out of line.
    if constexpr (Checked) return call_body::call_member<false>(f, object, nullptr, 0);
    return function::call_member_taking(f, object, nullptr, 0);
}

// A callable found as a member function that this core's script functions do
// not run: the general call's argument vector, the object first.
[[gnu::noinline]] any call_other_member(const any& method, const any& object, any* args, std::size_t n) {
    const any held = method;
    args_type v;
    v.reserve(n + 1);
    v.push_back(object);
    for (std::size_t i = 0; i < n; ++i) v.push_back(std::move(args[i]));
    return run_callable(held, v);
}

// What parse_member_call gives for the member function found, with arguments:
// the object, then the arguments evaluated in order, the record checked to be
// a callable still, then the call, pinned as run_callable pins it. The
// arguments read in place (call_args.h) run no script code, so the record found
// is the one called and the pin alone keeps it; one that takes the general path
// may rebind the member, so the record is copied right before it, as the
// general call holds the method it found before its arguments.
// Count: the site passes exactly that many (1 or 2), held without the loop over
// the trees; 0: any number that fits. Out of line: the site's frame stays as
// small as a call without arguments needs, and this one holds the whole call,
// its registers saved once for both. The caller checked the machine stack
// before its operands, as the call would check it.
template <std::size_t Count>
[[gnu::noinline]] any call_member_args(runtime_type& rt, const any& object, const any& found, const expr_list& trees) {
    const any* method = &found;
    any kept;
    const auto before_general = [&]() noexcept {
        if (method != &kept) {
            kept = *method;
            method = &kept;
        }
    };
    std::conditional_t<Count != 0, held_handles<Count>, call_args::held> args;
    if constexpr (Count != 0) {
        call_args::push(rt, trees.front().root, args, before_general);
        if constexpr (Count == 2) call_args::push(rt, trees.back().root, args, before_general);
    } else {
        call_args::eval(rt, trees, args, before_general);
    }
    const std::size_t n = Count != 0 ? Count : args.n;
    // The record found is the one layout_member_function checked, unless an argument ran script code.
    const callable& c = method == &found ? found.unsafe_val<callable>() : callable_in(*method);
    const function* f = script_member(c);
    if (!f) [[unlikely]]
        return call_other_member(*method, object, args.v, n);
    const callable_pin pin{c, method->content->data};
    return call_body::call_member<false>(f, object, args.v, n);
}

// The member function found called with the site's arguments: trees, count
// of them (0: none).
[[gnu::always_inline]] inline any call_site_member(runtime_type& rt, const any& object, const any& found,
                                                   const expr_list* trees, std::size_t count) {
    if (count == 0) return call_member_bare<true>(object, found);
    if (count == 1) return call_member_args<1>(rt, object, found, *trees);
    if (count == 2) return call_member_args<2>(rt, object, found, *trees);
    return call_member_args<0>(rt, object, found, *trees);
}

// The routine the runtime's member call sites call (which do not check the
// stack), for a first call or one the site's cache does not answer: the
// record held for the whole call, the object and the arguments in one array.
any call_found_member(runtime_type& rt, const any& object, const any& found, const expr_list* trees) {
    if (!trees || trees->empty()) return call_member_bare<false>(object, found);
    const any method = found;
    call_args::held args;
    ::new (&args.v[0]) any(object);
    args.n = 1;
    call_args::eval(rt, *trees, args);
    const callable& c = callable_in(method);
    const function* f = script_member(c);
    if (!f) [[unlikely]]
        return call_other_member(method, args.v[0], args.v + 1, args.n - 1);
    const callable_pin pin{c, method.content->data};
    return function::call_taking(f, args.v, args.n);
}

using node = runtime_type::node;

// The object's handle into the empty slot: the call's "this", as the member
// call binds it (a copy, its marks as they are).
[[gnu::always_inline]] inline void hold_object(any& slot, const any& object) noexcept {
    if ((slot.content = object.content)) ++object.content->refcount;
}

// The whole call of the script member function f, found in the record whose
// holder is h, over args[0..N) with the object at args[0]: the site's frame is
// the call's, as at a plain call site (call_site.cpp), the object bound the
// way a call's first argument is.
template <std::size_t N>
[[gnu::always_inline]] inline any call_member_pinned(const function* f, const callable& c, any::baseHolder* h,
                                                     any* args) {
    const callable_pin pin{c, h};
    if (f->mCall == function::call_rr) [[likely]]
        return call_body::call_counted<N>(f, args);
    return function::call_taking(f, args, N);
}

// The rest of a site of Count arguments from the argument at it (the one at
// from), the first without a shape read in place: that one may run script
// code, which may rebind the object's name or the member, so both are held
// from here on, as the general member call holds the object and the method it
// found before its arguments, and the function is read again from that record
// after them.
template <std::size_t Count>
[[gnu::noinline]] any member_site_general(runtime_type& rt, const any& object, const any& found,
                                          call_args::fixed<Count + 1>& args, std::size_t from,
                                          const expr_list& trees) {
    const any held_object(object);
    const any method(found);
    if constexpr (Count <= 2) {
        // No iterator for the one or two trees.
        const node* e = from == 0 ? trees.front().root : trees.back().root;
        call_args::put(args.v[1 + from], call_args::general(rt, e));
        if constexpr (Count == 2)
            if (from == 0 && !call_args::fast(rt, trees.back().root, args.v[2]))
                call_args::put(args.v[2], call_args::general(rt, trees.back().root));
    } else {
        auto it = trees.begin() + static_cast<std::ptrdiff_t>(from);
        call_args::put(args.v[1 + from], call_args::general(rt, it->root));
        for (std::size_t i = from + 1; i < Count; ++i) {
            const node* e = (++it)->root;
            if (!call_args::fast(rt, e, args.v[1 + i])) call_args::put(args.v[1 + i], call_args::general(rt, e));
        }
    }
    const callable& c = callable_in(method);
    const function* f = script_member(c);
    if (!f) [[unlikely]]
        return call_other_member(method, held_object, args.v + 1, Count);
    hold_object(args.v[0], held_object);
    return call_member_pinned<Count + 1>(f, c, method.content->data, args.v);
}

any on_member_call_site(runtime_type& rt, const node* n);

// The call of the member function found (the record layout_member_function
// checked) on object, with args[1..N) its arguments: a script member is run
// here with the object's handle as args[0], anything else the general way.
template <std::size_t N>
[[gnu::always_inline]] inline any call_found(const any& found, const any& object, call_args::fixed<N>& args) {
    const callable& c = found.unsafe_val<callable>();
    const function* f = script_member(c);
    if (!f) [[unlikely]]
        return call_other_member(found, object, N > 1 ? args.v + 1 : nullptr, N - 1);
    hold_object(args.v[0], object);
    return call_member_pinned<N>(f, c, found.content->data, args.v);
}

// How a site reads its receiver in place, without a handle of its own: a name
// (`this` included), an element a[i] of leaves, or a member read o.m / p->m of
// one (any other receiver, parentheses included, is evaluated once by
// on_member_call_site). Reading any of them runs no script code, so a miss may leave the whole
// call to on_member_call_site, which reads the receiver again (the same value,
// or the same error).
enum class receiver { name, element, member };

// Whether o is read in place by leaf::value (a name, a constant or a member read of one).
[[gnu::always_inline]] inline bool leaf_node(const node* o) noexcept {
    const token_base* t = o ? o->data : nullptr;
    if (!t) return false;
    if (t->type() == token_types::id || t->type() == token_types::value) return true;
    return t->type() == token_types::signal && leaf::member_read_fits(o);
}

// The receiver at o read as K reads it, or nullptr (an element or member the
// leaf readers turn away).
template <receiver K>
[[gnu::always_inline]] inline const any* receiver_value(runtime_type& rt, const node* o) {
    const token_base* t = o ? o->data : nullptr;
    if (!t) return nullptr;
    if constexpr (K == receiver::name) {
        return t->type() == token_types::id ? &rt.name_at(o) : nullptr;
    } else if constexpr (K == receiver::element) {
        // An element inside the array read as the compiled forms read it, the
        // index first; anything else (growth, an index from the end, the
        // errors) by the general accessor, which reads both again.
        if (const any* i = leaf::value(rt, o->right);
            i && i->content && compiled::holder_word(*i) == compiled::core_word<numeric>()) [[likely]] {
            if (const any* a = leaf::value(rt, o->left))
                if (const any* e = compiled::element_at<true>(*a, &in_place::read_number(*i))) [[likely]]
                    return e;
        }
        return leaf::element(rt, o);
    } else {
        return t->type() == token_types::signal ? leaf::member(rt, o) : nullptr;
    }
}

// The instance a site `receiver.member(...)` (S dot) or `receiver->member(...)`
// (S arrow) calls on, read in place (through the pointer for an arrow), and
// the member function found there by the instance's layout; nullptr for
// anything else (the caller then takes on_member_call_site).
template <receiver K, signal_types S>
[[gnu::always_inline]] inline const any* site_member_function(runtime_type& rt, const node* n, const any*& object) {
    // What the operator's handler checks before its operands.
    qx_impl::check_stack();
    const node* l = n->left;
    const token_base* head = l ? l->data : nullptr;
    // The head's token is the one this node was decoded for, unless a fold changed it.
    if (!head || head->type() != token_types::signal || static_cast<const token_signal*>(head)->signal != S)
        [[unlikely]]
        return nullptr;
    const any* o;
    if constexpr (K == receiver::name) {
        // Tested before the read: a name's record is never null.
        const node* r = l->left;
        if (!r || !r->data || r->data->type() != token_types::id) [[unlikely]]
            return nullptr;
        o = &rt.name_at(r);
    } else {
        o = receiver_value<K>(rt, l->left);
        if (!o) [[unlikely]]
            return nullptr;
    }
    // A pointer's target, as the arrow reaches it; a null one or any other value misses.
    if constexpr (S == signal_types::arrow) {
        o = leaf::member_object(*o, true);
        if (!o) [[unlikely]]
            return nullptr;
    }
    if (!o->content || &typeid(*o->content->data) != &typeid(any::holder<structure>)) [[unlikely]]
        return nullptr;
    const token_base* member = l->right ? l->right->data : nullptr;
    if (!member || member->type() != token_types::id || member_layouts_off()) [[unlikely]]
        return nullptr;
    object = o;
    return layout_member_function(*o, static_cast<const token_id*>(member)->id);
}

// A site of Count arguments (counted when it was decoded, each with a tree,
// none expanded, the object included no more than call_args::capacity) whose
// receiver K reads in place: the object and the member function are read with
// no handle of either, while the arguments take only the shapes read in place:
// those run no script code and bind nothing, so the receiver and the member
// stay where they are. The object's handle is taken as the call's first
// argument, the rest moved in. Anything else goes to on_member_call_site.
template <std::size_t Count, receiver K, signal_types S>
any on_member_site(runtime_type& rt, const node* n) {
    const any* held;
    const any* found = site_member_function<K, S>(rt, n, held);
    if (!found) [[unlikely]]
        return on_member_call_site(rt, n);
    const any& object = *held;
    if constexpr (Count == 0) {
        // The function read before the argument array is made: its store
        // would make the compiler read the record again.
        const callable& c = found->unsafe_val<callable>();
        const function* f = script_member(c);
        if (!f) [[unlikely]]
            return call_other_member(*found, object, nullptr, 0);
        call_args::fixed<1> args;
        hold_object(args.v[0], object);
        return call_member_pinned<1>(f, c, found->content->data, args.v);
    }
    call_args::fixed<Count + 1> args;
    if constexpr (Count == 1 || Count == 2) {
        // Read without an iterator over the trees: most sites pass one or two.
        const expr_list& trees = static_cast<const token_arglist*>(n->right->data)->trees;
        if (!call_args::fast(rt, trees.front().root, args.v[1])) [[unlikely]]
            return member_site_general<Count>(rt, object, *found, args, 0, trees);
        if constexpr (Count == 2)
            if (!call_args::fast(rt, trees.back().root, args.v[2])) [[unlikely]]
                return member_site_general<Count>(rt, object, *found, args, 1, trees);
    } else if constexpr (Count != 0) {
        // Unrolled: the roots read in turn from one iterator, the count known;
        // inline, as the reads of one or two (out of line, it was a call of its
        // own with the iterator and the slots in memory).
        const expr_list& trees = static_cast<const token_arglist*>(n->right->data)->trees;
        auto it = trees.begin();
        std::size_t missed = Count;
        [&]<std::size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
            ((call_args::fast(rt, (it++)->root, args.v[1 + I]) || (missed = I, false)) && ...);
        }(std::make_index_sequence<Count>{});
        if (missed != Count) [[unlikely]]
            return member_site_general<Count>(rt, object, *found, args, missed, trees);
    }
    return call_found<Count + 1>(*found, object, args);
}

// A site whose receiver is an arrow's: the pointer read once, then the
// instance's member function found by its layout and called as a dot site
// calls it; anything else as the general call makes it (the bound method of
// the member read, then the call), which raises its errors. A site that meets
// no pointer, or one to anything but an instance, keeps the general call.
[[gnu::noinline]] any arrow_call_site(runtime_type& rt, const node* n) {
    const node* l = n->left;
    const any p = call_args::operand(rt, l->left);
    token_base* member = l->right ? l->right->data : nullptr;
    token_base* arguments = n->right ? n->right->data : nullptr;
    if (p.is<pointer>()) {
        // Held for the call, whatever it does to the pointer.
        const any object = p.unsafe_val<pointer>().target;
        if (object.content && &typeid(*object.content->data) == &typeid(any::holder<structure>)) [[likely]] {
            if (member && member->type() == token_types::id && !member_layouts_off()) [[likely]] {
                if (const any* f = layout_member_function(object, static_cast<token_id*>(member)->id)) [[likely]] {
                    const expr_list* trees;
                    if (const std::size_t count = member_arguments_fit(arguments, trees); count != no_member_fit)
                        [[likely]]
                        return call_site_member(rt, object, *f, trees, count);
                }
            }
            return rt.parse_member_call(object, member, arguments);
        }
        if (object.content) runtime_type::redecode(n, runtime_type::general_call());
    } else {
        runtime_type::redecode(n, runtime_type::general_call());
    }
    return rt.parse_fcall(rt.parse_arrow(p, member), arguments);
}

// A call site a.name(...) or p->name(...): what the operator's handler gives,
// with a structure's member function, found by the instance's layout, called
// from here; any other member takes the general member call at once, and a
// site that meets a receiver other than an instance keeps the operator's handler.
any on_member_call_site(runtime_type& rt, const node* n) {
    // What the operator's handler checks before its operands.
    qx_impl::check_stack();
    const node* l = n->left;
    const token_base* head = l ? l->data : nullptr;
    // The head's token is the one this node was decoded for, unless a fold changed it.
    if (!head || head->type() != token_types::signal) [[unlikely]]
        return runtime_type::general_call()(rt, n);
    const signal_types s = static_cast<const token_signal*>(head)->signal;
    if (s == signal_types::arrow) return arrow_call_site(rt, n);
    if (s != signal_types::dot) [[unlikely]]
        return runtime_type::general_call()(rt, n);
    const any object = call_args::operand(rt, l->left);
    token_base* member = l->right ? l->right->data : nullptr;
    token_base* arguments = n->right ? n->right->data : nullptr;
    if (object.content && &typeid(*object.content->data) == &typeid(any::holder<structure>)) [[likely]] {
        if (member && member->type() == token_types::id && !member_layouts_off()) [[likely]] {
            if (const any* f = layout_member_function(object, static_cast<token_id*>(member)->id)) [[likely]] {
                const expr_list* trees;
                if (const std::size_t count = member_arguments_fit(arguments, trees); count != no_member_fit) [[likely]]
                    return call_site_member(rt, object, *f, trees, count);
            }
        }
    } else {
        // Any other receiver met here: the site calls library and module
        // methods with their arguments held from now on.
        runtime_type::redecode(n, compiled::native_site_for(n));
    }
    return rt.parse_member_call(object, member, arguments);
}

// The handler of a site of Count arguments whose receiver K reads, by S.
template <receiver K, signal_types S>
runtime_type::eval_handler site_of_count(std::size_t count) noexcept {
    switch (count) {
        case 0: return on_member_site<0, K, S>;
        case 1: return on_member_site<1, K, S>;
        case 2: return on_member_site<2, K, S>;
        case 3: return on_member_site<3, K, S>;
        case 4: return on_member_site<4, K, S>;
        case 5: return on_member_site<5, K, S>;
        default: return on_member_call_site;
    }
}
static_assert(member_call_capacity == 6, "site_of_count names a handler for every count that fits");

template <receiver K>
runtime_type::eval_handler site_of(signal_types s, std::size_t count) noexcept {
    return s == signal_types::arrow ? site_of_count<K, signal_types::arrow>(count)
                                    : site_of_count<K, signal_types::dot>(count);
}

// How the receiver at o is read: in place by its kind, or evaluated (other).
enum class receiver_at { name, element, member, other };
receiver_at receiver_kind(const node* o) noexcept {
    const token_base* t = o ? o->data : nullptr;
    if (!t) return receiver_at::other;
    if (t->type() == token_types::id) return receiver_at::name;
    if (t->type() != token_types::signal) return receiver_at::other;
    const signal_types s = static_cast<const token_signal*>(t)->signal;
    if (s == signal_types::access && leaf_node(o->left) && leaf_node(o->right)) return receiver_at::element;
    if ((s == signal_types::dot || s == signal_types::arrow) && leaf::member_read_fits(o)) return receiver_at::member;
    return receiver_at::other;
}

// Whether l, a call's head, is a member read by `.` or `->`.
bool is_member_head(const node* l) noexcept {
    const token_base* t = l ? l->data : nullptr;
    if (!t || t->type() != token_types::signal) return false;
    const signal_types s = static_cast<const token_signal*>(t)->signal;
    return s == signal_types::dot || s == signal_types::arrow;
}

// Member call sites take the handlers above, except where every call takes the
// general path (the reference runs for tests). A receiver read in place gets
// a handler for its kind and the site's count; any other receiver (a call's
// result, an operator's value) and a site whose arguments do not fit (more of
// them, or one expanded) take on_member_call_site, which evaluates it once.
runtime_type::eval_handler member_site_handler(const node* n) noexcept {
    if (names_fixed_off() || compiled::tree_walk_only()) return nullptr;
    const expr_list* trees;
    const std::size_t count = member_arguments_fit(n->right ? n->right->data : nullptr, trees);
    if (count == no_member_fit) return on_member_call_site;
    const signal_types head = static_cast<const token_signal*>(n->left->data)->signal;
    switch (receiver_kind(n->left->left)) {
        case receiver_at::name: return site_of<receiver::name>(head, count);
        case receiver_at::element: return site_of<receiver::element>(head, count);
        case receiver_at::member: return site_of<receiver::member>(head, count);
        case receiver_at::other: break;
    }
    return on_member_call_site;
}

// A site of Count arguments whose receiver K reads, as a condition: the
// member function found as on_member_site finds it, when it is a script
// function whose body is one return with compiled nodes for a boolean, and
// arguments read in place; then the call as call_member_pinned makes it, the
// return's boolean taken without a record. Anything else before the call
// answers -1 with nothing changed (the condition then takes the general
// path); a value that is no boolean is refused as the general condition
// refuses it.
template <std::size_t Count, receiver K, signal_types S>
int member_condition(runtime_type& rt, const node* n) {
    const any* held;
    const any* found = site_member_function<K, S>(rt, n, held);
    if (!found) [[unlikely]]
        return -1;
    const callable& c = found->unsafe_val<callable>();
    const function* f = script_member(c);
    if (!f || f->mCall != function::call_rr || !f->mSoleReturn || f->mArity != Count + 1) [[unlikely]]
        return -1;
    auto* ret = static_cast<statement_return*>(f->mBody.front());
    if (!ret->mValue.get(ret->mTree.root).boolean) [[unlikely]]
        return -1;
    call_args::fixed<Count + 1> args;
    if constexpr (Count != 0) {
        const expr_list& trees = static_cast<const token_arglist*>(n->right->data)->trees;
        if (!call_args::fast(rt, trees.front().root, args.v[1])) [[unlikely]]
            return -1;
        if constexpr (Count == 2)
            if (!call_args::fast(rt, trees.back().root, args.v[2])) [[unlikely]]
                return -1;
    }
    hold_object(args.v[0], *held);
    any value;
    int answer;
    {
        const callable_pin pin{c, found->content->data};
        answer = call_body::call_condition<Count + 1>(f, ret, args.v, value);
    }
    if (answer >= 0) [[likely]]
        return answer;
    return value.const_val<bool>() ? 1 : 0;
}

template <receiver K>
member_condition_fn condition_of(signal_types s, std::size_t count) noexcept {
    const bool arrow = s == signal_types::arrow;
    switch (count) {
        case 0: return arrow ? member_condition<0, K, signal_types::arrow> : member_condition<0, K, signal_types::dot>;
        case 1: return arrow ? member_condition<1, K, signal_types::arrow> : member_condition<1, K, signal_types::dot>;
        case 2: return arrow ? member_condition<2, K, signal_types::arrow> : member_condition<2, K, signal_types::dot>;
        default: return nullptr;
    }
}

template <receiver K>
bool is_site_of(void (*h)()) noexcept {
    for (std::size_t c = 0; c < member_call_capacity; ++c)
        if (h == reinterpret_cast<void (*)()>(site_of_count<K, signal_types::dot>(c)) ||
            h == reinterpret_cast<void (*)()>(site_of_count<K, signal_types::arrow>(c)))
            return true;
    return false;
}

}  // namespace

void fill_member_calls(statement_seams& s) noexcept {
    learn_shared_words();
    s.script_member_call = call_found_member;
    s.member_call_site_for = member_site_handler;
}

member_condition_fn member_condition_for(const expr_tree::node* n) noexcept {
    if (!n || !n->data || n->data->type() != token_types::signal ||
        static_cast<const token_signal*>(n->data)->signal != signal_types::fcall || !is_member_head(n->left) ||
        names_fixed_off() || compiled::tree_walk_only())
        return nullptr;
    const expr_list* trees;
    const std::size_t count = member_arguments_fit(n->right ? n->right->data : nullptr, trees);
    const signal_types head = static_cast<const token_signal*>(n->left->data)->signal;
    switch (receiver_kind(n->left->left)) {
        case receiver_at::name: return condition_of<receiver::name>(head, count);
        case receiver_at::element: return condition_of<receiver::element>(head, count);
        case receiver_at::member: return condition_of<receiver::member>(head, count);
        case receiver_at::other: break;
    }
    return nullptr;
}

bool is_member_call_site(const expr_tree::node* n) noexcept {
    const auto h = __atomic_load_n(&n->decoded, __ATOMIC_RELAXED);
    return h == reinterpret_cast<void (*)()>(on_member_call_site) || is_site_of<receiver::name>(h) ||
           is_site_of<receiver::element>(h) || is_site_of<receiver::member>(h);
}

}  // namespace qx
