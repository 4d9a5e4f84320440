#include "statement/struct_ns/build_plan.h"

#include <string>

#include "compiler/token_tests.h"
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

// The copy copy_no_return makes of a number or boolean literal, or the null
// value for any other (which then takes the general copy, with its errors).
any scalar_copy(const any& literal) {
    const any::proxy* p = literal.content;
    if (!p || p->is_rvalue || p->protect_level > 2) return any();
    const std::type_info& t = typeid(*p->data);
    if (&t == &typeid(any::holder<numeric>)) return copy_of_scalar<numeric>(literal);
    if (&t == &typeid(any::holder<bool>)) return copy_of_scalar<bool>(literal);
    return any();
}

}  // namespace

std::unique_ptr<build_plan> build_plan::learn(const body_type& body, const domain_type& members) {
    const std::size_t n = body.size();
    if (n == 0 || members.size() != n) return nullptr;
    auto plan = std::make_unique<build_plan>();
    plan->steps.reserve(n);
    std::size_t k = 0;
    for (const auto& [name, index] : members.entries()) {
        if (index != k) return nullptr;
        statement_base* s = body[k];
        step st{s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false};
        if (auto* v = dynamic_cast<statement_var*>(s)) {
            const auto* root = v->tree.root;
            if (!root || !is_signal(root->data, signal_types::assign) || !root->left || !root->right) return nullptr;
            token_base* left = root->left->data;
            if (!has_kind(left, token_types::id) || static_cast<token_id*>(left)->id.name != name) return nullptr;
            if (!has_kind(root->right->data, token_types::value)) return nullptr;
            st.tree = &v->tree;
            st.root = root;
            st.value = root->right;
            st.root_token = root->data;
            st.token = root->right->data;
            st.link = v->link;
        } else if (auto* f = dynamic_cast<statement_function*>(s)) {
            if (!f->mIsMember || f->mName != name) return nullptr;
            st.member = &f->mFunc;
        } else {
            return nullptr;
        }
        plan->steps.push_back(st);
        ++k;
    }
    for (const step& st : plan->steps)
        if (!st.member) plan->literal_steps.push_back(&st);
    plan->keys.reserve(n);
    for (std::size_t i = 0; i < n; ++i) plan->keys.push_back(members.key(i));
    plan->name_bits = members.bits();
    plan->layout = layout_of(plan->keys.data(), n);
    return plan;
}

// The member function callable the slot of a kept scope holds (nothing else
// holds it): set to run f, it is what member_callable makes.
[[gnu::always_inline]] inline bool reuse_callable(any& slot, const function* f) noexcept {
    if (!slot.content || &typeid(*slot.content->data) != &typeid(any::holder<callable>)) return false;
    callable& c = static_cast<any::holder<callable>*>(slot.content->data)->held;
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

void build_plan::fill(runtime_type& rt, domain_type& members) const {
    // A kept scope of this layout holds these names already, every value null
    // but for records only it held, which the steps below reuse or replace.
    if (!layout || members.identity() != layout) members.open_members(keys.data(), keys.size(), name_bits, layout);
    const std::size_t n = steps.size();
    for (std::size_t i = 0; i < n; ++i) {
        const step& st = steps[i];
        any& slot = members.slot(i);
        if (st.member) {
            if (reuse_callable(slot, st.member)) continue;
        } else if (!st.link && slot.content) {
            // The kept record holds the literal's own shared number or boolean
            // holder already: the copy would give it that very holder.
            const any::proxy* p = static_cast<const token_value*>(st.token)->data.content;
            if (p && slot.content->data == p->data && !p->is_rvalue && p->protect_level <= 2 &&
                is_shared_scalar(p->data) && reusable_scalar(slot.content))
                continue;
        }
        fill_step(rt, st, slot);
    }
}

}  // namespace qx
