#include "statement/struct_ns/struct_builder.h"

#include <utility>

#include "quenscript/errors.h"
#include "quenscript/stack_guard.h"
#include "runtime/context.h"
#include "runtime/domain_manager.h"
#include "runtime/layout.h"
#include "runtime/runtime.h"
#include "runtime/structure.h"
#include "statement/statement.h"

namespace qx {

namespace {

// Pushes the builder's scope, which refuses redefinitions, and removes it on
// every way out (with any scope a body statement left above it).
struct scope_guard {
    domain_manager& dm;
    std::size_t depth;
    explicit scope_guard(domain_manager& m) : dm(m), depth(m.active().size()) {
        dm.add_domain();
        dm.innermost().refuse_redefinition = true;
    }
    scope_guard(const scope_guard&) = delete;
    scope_guard& operator=(const scope_guard&) = delete;
    ~scope_guard() { dm.pop_scopes_to(depth); }
};

}  // namespace

struct_builder::struct_builder(std::shared_ptr<context_type> context, std::string name, tree parent, body_type body)
    : mContext(std::move(context)),
      mTypeId(typeid(structure), ++mCount),
      mName(std::move(name)),
      mParent(std::move(parent)),
      mBody(std::move(body)) {}

runtime_type& struct_builder::runtime() const { return runtime_of(mContext); }

any struct_builder::parent_type() const {
    any t = runtime().parse_expr(mParent.root);
    if (!t.is<type_t>()) throw runtime_error("Target is not a type.");
    if (mTypeId == t.unsafe_val<type_t>().id) throw runtime_error("Can not inherit itself.");
    return t;
}

void struct_builder::do_inherit() const {
    if (mParent.empty()) return;
    const any t = parent_type();
    const std::uint64_t parent_id = t.unsafe_val<type_t>().id.id;
    if (parent_id == 0) throw runtime_error("Target is not a struct.");
    // Every ancestor lists the new struct. Parent types are evaluated at run time,
    // so the chain may loop; each ancestor is visited once.
    flat_hash_set<std::uint64_t> seen;
    for (std::uint64_t a = parent_id; seen.insert(a).second;) {
        type_id::inherit_map[a].insert(mTypeId.id);
        auto up = mParentMap.find(a);
        if (up == mParentMap.end()) break;
        a = up->second;
    }
    mParentMap[mTypeId.id] = parent_id;
}

any struct_builder::operator()() const {
    // A parent expression may name a type whose parent is this one again.
    qx_impl::check_stack();
    runtime_type& rt = runtime();
    if (const build_plan* plan = mPlan->get(); plan && plan->usable()) [[likely]] {
        if (plan->derived()) return build_derived(rt, *plan);
        // A released instance of this layout, kept whole: filled in place, it is
        // what a new holder and scope would be.
        if (any::holder<structure>* h = take_parked_instance(plan->layout_identity())) [[likely]] {
            structure& s = h->held;
            s.name = mInstanceName;
            s.id = mTypeId;
            s.finalized = false;
            try {
                plan->fill(rt, *s.scope);
            } catch (...) {
                drop_parked_instance(h);
                throw;
            }
            return any(any::new_record(h, 0));
        }
        std::shared_ptr<domain_type> members = new_instance_scope(plan->layout_identity());
        plan->fill(rt, *members);
        return any::make<structure>(mTypeId, mInstanceName, std::move(members));
    }
    return build_general(rt, nullptr, nullptr);
}

any struct_builder::build_derived(runtime_type& rt, const build_plan& plan) const {
    // The parent is evaluated and made as the general builder does; nothing it
    // runs can see the builder's scope, empty until the parent's members come.
    any t = parent_type();
    const type_t& type = t.unsafe_val<type_t>();
    if (type.id.id != plan.parent_type()) return build_general(rt, &t, nullptr);
    any parent = type.constructor();
    if (!parent.is<structure>() || !plan.parent_fits(*parent.unsafe_val<structure>().scope))
        return build_general(rt, &t, &parent);
    parent.protect();
    std::shared_ptr<domain_type> members = new_instance_scope(plan.layout_identity());
    plan.fill_derived(rt, *members, parent);
    return any::make<structure>(mTypeId, mInstanceName, std::move(members));
}

any struct_builder::build_general(runtime_type& rt, any* type, any* made_parent) const {
    domain_manager& dm = rt.scopes;
    // A body definition may not silently replace an inherited member.
    scope_guard guard(dm);

    std::uint64_t parent_id = 0;
    if (!mParent.empty()) {
        const any t = type ? std::move(*type) : parent_type();
        const type_t& type_value = t.unsafe_val<type_t>();
        parent_id = type_value.id.id;
        any parent = made_parent ? std::move(*made_parent) : type_value.constructor();
        if (!parent.is<structure>()) throw runtime_error("Target is not a struct.");
        parent.protect();
        const domain_type& members = *parent.unsafe_val<structure>().scope;
        domain_type& here = dm.innermost();
        for (const auto& [member, index] : members.entries())
            if (!here.add_var_optimal(member, members.slot(index), false))
                throw runtime_error("Target domain exist variable \"" + member + "\".");
        dm.add_var_no_return("parent", parent, true);
    }

    if (!mBody.empty()) run_statements(mBody, rt);
    domain_type& members = dm.innermost();
    // "initialize" runs while this scope is still on the stack, where lookups that
    // reach it must find the members: then the instance gets a copy. Otherwise
    // nothing runs before the scope goes, and the instance takes its members.
    if (binds_initialize(members)) return any::make<structure>(mTypeId, mInstanceName, members);
    // The instance takes the layout of its names at its first member access
    // (structure::get_var): one never read pays nothing for it.
    any made = any::make<structure>(mTypeId, mInstanceName, std::move(members));
    // The first instance made with no debugger watching shows whether the body
    // builds every instance alike (build_plan.h).
    if (!step_hook_on() && !member_layouts_off() && mPlan->claim()) {
        const domain_type& mine = *made.unsafe_val<structure>().scope;
        std::unique_ptr<build_plan> plan =
            mParent.empty() ? build_plan::learn(mBody, mine) : build_plan::learn_derived(mBody, mine, parent_id);
        if (plan) mPlan->publish(std::move(plan));
    }
    return made;
}

}  // namespace qx
