#include "statement/struct_ns/build_plan.h"

#include <cstdint>
#include <string>
#include <utility>

#include "compiler/token_tests.h"
#include "quenscript/foreign_layouts.h"
#include "quenscript/helpers.h"
#include "quenscript/process.h"
#include "quenscript/shared_scalars.h"
#include "runtime/layout.h"
#include "runtime/runtime.h"
#include "runtime/structure.h"
#include "statement/definitions.h"
#include "statement/function/definition.h"
#include "statement/struct_ns/member_function.h"

namespace qx {

using namespace token_tests;

namespace {

// The literal's copy put into the record a kept scope left in the slot (one
// only the scope held, unprotected, not moved: what new_record makes), and the
// holder it had let go, as releasing that record would: no record is taken or
// given back.
template <class T>
void put_copy(any::proxy* kept, const any::proxy* literal) noexcept {
    any::baseHolder* fresh = static_cast<const any::holder<T>*>(literal->data)->duplicate();
    any::baseHolder* old = kept->data;
    kept->data = fresh;
    fresh->detach();
    old->kill();
}

// One of this deliverable's shared number or boolean holders, whose copy is itself.
bool is_shared_scalar(const any::baseHolder* h) noexcept {
    return qx_impl::shared_scalars<numeric>::owns(h) || qx_impl::shared_scalars<bool>::owns(h);
}

// The copy scalar_copy makes, written into the slot's kept scalar record; false
// when the slot or the literal does not allow it.
bool reuse_scalar(any& slot, const any& literal) noexcept {
    any::proxy* kept = slot.content;
    if (!kept || !reusable_scalar(kept)) return false;
    const any::proxy* p = literal.content;
    if (!p || p->is_rvalue || p->protect_level > 2) return false;
    // The kept record holds the literal's own shared holder already (the member
    // kept the body's small number or boolean): the copy would give it that one.
    if (kept->data == p->data && is_shared_scalar(p->data)) return true;
    const std::type_info& t = typeid(*p->data);
    if (&t == &typeid(any::holder<numeric>)) {
        put_copy<numeric>(kept, p);
        return true;
    }
    if (&t == &typeid(any::holder<bool>)) {
        put_copy<bool>(kept, p);
        return true;
    }
    return false;
}

template <class T>
any copy_of_scalar(const any& literal) {
    auto* fresh = static_cast<any::holder<T>*>(literal.content->data->duplicate());
    any copied(any::new_record(fresh, 0));
    fresh->detach();
    return copied;
}

// The copy copy_no_return makes of a number, boolean or null literal, or the
// empty handle for any other (which then takes the general copy, with its errors).
any scalar_copy(const any& literal) {
    const any::proxy* p = literal.content;
    if (!p || p->is_rvalue || p->protect_level > 2) return any();
    if (p->data == null_holder) return make_null_pointer();
    const std::type_info& t = typeid(*p->data);
    if (&t == &typeid(any::holder<numeric>)) return copy_of_scalar<numeric>(literal);
    if (&t == &typeid(any::holder<bool>)) return copy_of_scalar<bool>(literal);
    return any();
}

}  // namespace

namespace {

// The step that binds statement s to slot, when s binds that member from a
// literal (a var) or is a member function definition of that name.
template <class Step>
bool step_of(statement_base* s, const std::string& name, std::uint32_t slot, Step& st) {
    st = Step{s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false, slot};
    if (auto* v = dynamic_cast<statement_var*>(s)) {
        const auto* root = v->tree.root;
        if (!root || !is_signal(root->data, signal_types::assign) || !root->left || !root->right) return false;
        token_base* left = root->left->data;
        if (!has_kind(left, token_types::id) || static_cast<token_id*>(left)->id.name != name) return false;
        if (!has_kind(root->right->data, token_types::value)) return false;
        st.tree = &v->tree;
        st.root = root;
        st.value = root->right;
        st.root_token = root->data;
        st.token = root->right->data;
        st.link = v->link;
        return true;
    }
    if (auto* f = dynamic_cast<statement_function*>(s)) {
        if (!f->mIsMember || f->mName != name) return false;
        st.member = &f->mFunc;
        return true;
    }
    return false;
}

// The name a body statement binds (a var's or a function's), or null.
const std::string* name_bound_by(statement_base* s) {
    if (auto* v = dynamic_cast<statement_var*>(s)) {
        const auto* root = v->tree.root;
        if (!root || !root->left || !has_kind(root->left->data, token_types::id)) return nullptr;
        return &static_cast<token_id*>(root->left->data)->id.name;
    }
    if (auto* f = dynamic_cast<statement_function*>(s)) return &f->mName;
    return nullptr;
}

}  // namespace

// What a learned plan keeps beside its steps: the literal steps apart, and
// the names of the n members with their layout.
void build_plan::index_steps(const domain_type& members, std::size_t n) {
    for (const step& st : steps)
        if (!st.member) literal_steps.push_back(&st);
    keys.reserve(n);
    for (std::size_t i = 0; i < n; ++i) keys.push_back(members.key(i));
    name_bits = members.bits();
    layout = layout_of(keys.data(), n);
}

std::unique_ptr<build_plan> build_plan::learn(const body_type& body, const domain_type& members) {
    const std::size_t n = body.size();
    if (n == 0 || members.size() != n) return nullptr;
    auto plan = std::make_unique<build_plan>();
    plan->steps.reserve(n);
    std::size_t k = 0;
    for (const auto& [name, index] : members.entries()) {
        if (index != k) return nullptr;
        step st;
        if (!step_of(body[k], name, std::uint32_t(k), st)) return nullptr;
        plan->steps.push_back(st);
        ++k;
    }
    plan->index_steps(members, n);
    return plan;
}

std::unique_ptr<build_plan> build_plan::learn_derived(const body_type& body, const domain_type& members,
                                                      std::uint64_t parent_type) {
    const std::uint64_t* at = members.find("parent");
    if (!at || !members.slot(*at).is<structure>()) return nullptr;
    const structure& held = members.slot(*at).unsafe_cval<structure>();
    if (held.shadow || !held.scope) return nullptr;
    domain_type& parent = *held.scope;
    const std::size_t m = parent.size();
    const std::size_t n = members.size();
    if (parent_type == 0 || n < m || n > domain_type::small_limit || members.has_index()) return nullptr;
    // An inherited "initialize" may be bound to a function by a later parent.
    if (members.find("initialize")) return nullptr;
    // The parent's names first, in its order.
    for (std::size_t i = 0; i < m; ++i)
        if (members.key(i).name != parent.key(i).name) return nullptr;
    const std::uint64_t* parent_at = parent.find("parent");
    // "parent" rebinds the parent's own, or comes right after its names.
    if (parent_at ? *at != *parent_at : *at != m) return nullptr;
    const std::size_t base = parent_at ? m : m + 1;
    auto plan = std::make_unique<build_plan>();
    plan->parent_slot = std::uint32_t(*at);
    std::vector<bool> overridden(m, false);
    if (parent_at) overridden[*parent_at] = true;
    // Each body statement binds the next new name, or a function overrides an
    // inherited member or one the body bound before.
    std::size_t next = base;
    for (statement_base* s : body) {
        const std::string* name = name_bound_by(s);
        if (!name) return nullptr;
        const std::uint64_t* i = members.find(*name);
        if (!i || *i == plan->parent_slot) return nullptr;
        step st;
        if (!step_of(s, *name, std::uint32_t(*i), st)) return nullptr;
        if (*i == next) {
            ++next;
        } else if (!st.member || *i >= next) {
            return nullptr;
        } else if (*i < m) {
            overridden[*i] = true;
        }
        plan->steps.push_back(st);
    }
    if (next != n) return nullptr;
    if (!parent.shares_identity()) parent.take_layout();
    if (!parent.shares_identity()) return nullptr;
    for (std::size_t i = 0; i < m; ++i) {
        if (overridden[i]) continue;
        // What the builder binds: the parent's records themselves.
        if (members.slot(i).content != parent.slot(i).content) return nullptr;
        plan->inherited.push_back(std::uint32_t(i));
    }
    plan->index_steps(members, n);
    if (!plan->layout) return nullptr;
    plan->parent_type_id = parent_type;
    plan->parent_layout = parent.identity();
    return plan;
}

// The manager word of a std::function holding a shared_function in its own
// store (foreign_layouts.h), learnt from a probe on first use.
std::uintptr_t shared_manager_word() noexcept {
    static const std::uintptr_t word = [] {
        const function probe;
        const decltype(callable::func) wrapped{shared_function{&probe}};
        const shared_function* held = wrapped.target<shared_function>();
        return held && held->target == &probe ? foreign::manager_if_first(wrapped, &probe) : foreign::unknown_word;
    }();
    return word;
}

// The member function callable the slot of a kept scope holds (nothing else
// holds it): set to run f, it is what member_callable makes.
[[gnu::always_inline]] inline bool reuse_callable(any& slot, const function* f) noexcept {
    if (!slot.content || &typeid(*slot.content->data) != &typeid(any::holder<callable>)) return false;
    callable& c = static_cast<any::holder<callable>*>(slot.content->data)->held;
    // Most often it runs f already (the last instance of this struct), told by
    // the wrapper's words without a call of its manager.
    if (foreign::manager_of(c.func) == shared_manager_word() && foreign::first_pointer<function>(c.func) == f)
        return true;
    if (shared_function* s = c.func.target<shared_function>())
        s->target = f;
    else
        c.func = shared_function{f};
    return true;
}

void build_plan::fill_step(runtime_type& rt, const step& st, any& slot) {
    try {
        if (st.member) {
            slot = member_callable(*st.member);
            return;
        }
        // A number or boolean literal copied: what the copy below makes (a new
        // record of the holder's copy), without a handle on the literal.
        if (!st.link) {
            const any& literal = static_cast<const token_value*>(st.token)->data;
            if (reuse_scalar(slot, literal)) return;
            if (any copied = scalar_copy(literal); copied.content) {
                slot = std::move(copied);
                return;
            }
        }
        // What the var statement binds.
        any value = rt.parse_expr(st.value);
        settle_defined(value, st.link);
        slot = std::move(value);
    } catch (const std::exception& e) {
        st.statement->rethrow_positioned(e);
    }
}

// The body's steps into their slots: slot i for step i (Own), or each step's own slot.
template <bool Own>
[[gnu::always_inline]] inline void build_plan::fill_steps(runtime_type& rt, domain_type& members) const {
    const std::size_t n = steps.size();
    for (std::size_t i = 0; i < n; ++i) {
        const step& st = steps[i];
        any& slot = members.slot(Own ? i : st.slot);
        if (st.member) {
            if (reuse_callable(slot, st.member)) continue;
        } else if (!st.link && slot.content) {
            // A literal held by one of the shared number or boolean holders, whose
            // copy is that very holder: the kept record takes it (or holds it
            // already), and the holder it had goes, as put_copy would do.
            const any::proxy* p = static_cast<const token_value*>(st.token)->data.content;
            if (p && !p->is_rvalue && p->protect_level <= 2) {
                if (is_shared_scalar(p->data) && reusable_scalar(slot.content)) {
                    // A shared holder let go is kept: only a private one is killed.
                    if (any::baseHolder* old = slot.content->data; old != p->data) {
                        slot.content->data = p->data;
                        if (!is_shared_scalar(old)) old->kill();
                    }
                    continue;
                }
                // A null literal, whose copy is a new record over the shared
                // null holder: the kept one is that record already.
                if (p->data == null_holder && reusable_null(slot.content)) continue;
            }
        }
        fill_step(rt, st, slot);
    }
}

void build_plan::fill(runtime_type& rt, domain_type& members) const {
    // A kept scope of this layout holds these names already, every value null
    // but for records only it held, which the steps below reuse or replace.
    if (!layout || members.identity() != layout) members.open_members(keys.data(), keys.size(), name_bits, layout);
    fill_steps<true>(rt, members);
}

void build_plan::fill_derived(runtime_type& rt, domain_type& members, const any& parent) const {
    if (members.identity() != layout) members.open_members(keys.data(), keys.size(), name_bits, layout);
    const domain_type& from = *parent.unsafe_cval<structure>().scope;
    for (const std::uint32_t i : inherited) members.slot(i) = from.slot(i);
    members.slot(parent_slot) = parent;
    fill_steps<false>(rt, members);
}

}  // namespace qx
