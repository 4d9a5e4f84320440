// The scope stack: cached lookups, definitions, name sets, built-ins, export.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

#include "compiler/name_sets.h"
#include "quenscript/value.h"
#include "runtime/domain_manager.h"
#include "runtime/name_space.h"
#include "runtime/structure.h"
#include "runtime/type.h"
#include "support/numbers.h"

namespace scope_stack_test {

namespace {

using qx_test::num;
using qx_test::int_of;
using qx::any;
using qx::domain_manager;
using qx::var_id;

std::string error_text(auto&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

struct ScopeStack : ::testing::Test {
    qx::scope_slot slot;
    domain_manager dm{slot, 64};
    // The compile-time names that go with the scopes.
    qx::name_sets names;

    // The value the optimizer folds an identifier to: null unless the nearest
    // set declaring the name has a binding at its level.
    any optimizable(var_id& id) {
        const auto depth = names.depth_of(id.name);
        return depth ? dm.get_var_at(id, *depth, names.count()) : any();
    }
};

TEST_F(ScopeStack, CacheRefreshesAfterDepthChange) {
    dm.add_var("g", num(1));
    dm.add_domain();
    dm.add_domain();
    var_id id("g");
    EXPECT_EQ(int_of(dm.get_var(id)), 1);
    EXPECT_EQ(id.depth, 2u);
    auto cached = id.scope;
    EXPECT_EQ(int_of(dm.get_var(id)), 1);  // hit
    EXPECT_TRUE(id.at_bottom);
    // A binding in the bottom scope is found at every depth, as a recursive
    // function reads a global at every level.
    dm.add_domain();
    EXPECT_EQ(int_of(dm.get_var(id)), 1);
    EXPECT_EQ(id.scope, cached);
    dm.remove_domain();
    dm.remove_domain();
    EXPECT_EQ(int_of(dm.get_var(id)), 1);
    // A binding in a middle scope is found again at its new depth.
    dm.add_var("m", num(2));
    dm.add_domain();
    var_id m("m");
    EXPECT_EQ(int_of(dm.get_var(m)), 2);
    EXPECT_EQ(m.depth, 1u);
    const auto middle = m.scope;
    dm.add_domain();
    EXPECT_EQ(int_of(dm.get_var(m)), 2);
    EXPECT_EQ(m.depth, 2u);
    EXPECT_EQ(m.scope, middle);  // same scope, new depth
    dm.remove_domain();
    EXPECT_EQ(int_of(dm.get_var(m)), 2);
    EXPECT_EQ(m.depth, 1u);
}

TEST_F(ScopeStack, InnerBindingShadowsAndUndefinedFails) {
    dm.add_var("x", num(1));
    dm.add_domain();
    dm.add_var("x", num(2));
    var_id id("x");
    EXPECT_EQ(int_of(dm.get_var(id)), 2);
    EXPECT_EQ(int_of(dm.get_var("x")), 2);
    dm.remove_domain();
    EXPECT_EQ(int_of(dm.get_var(id)), 1);
    var_id missing("nope");
    missing.depth = 9;
    EXPECT_EQ(error_text([&] { dm.get_var(missing); }), "Runtime Error: Use of undefined variable \"nope\".");
    EXPECT_EQ(missing.depth, 9u);
    EXPECT_EQ(missing.scope, 0u);
    EXPECT_EQ(error_text([&] { dm.get_var("nope"); }), "Runtime Error: Use of undefined variable \"nope\".");
}

TEST_F(ScopeStack, RelocationBeyondReservationMissesOnce) {
    dm.add_var("g", num(5));
    var_id id("g");
    dm.get_var(id);
    auto before = id.scope;
    const auto cap = dm.own_stack().capacity();
    while (dm.own_stack().size() <= cap) dm.add_domain();
    while (dm.own_stack().size() > 1) dm.remove_domain();
    EXPECT_EQ(int_of(dm.get_var(id)), 5);
    EXPECT_NE(id.scope, before);
    EXPECT_EQ(id.scope, dm.global().identity());
}

TEST_F(ScopeStack, ClearDomainRenewsIdentity) {
    dm.add_domain();
    dm.add_var("a", num(1));
    dm.add_var("b", num(2));
    dm.innermost().redefinable = true;
    var_id a("a"), b("b");
    EXPECT_EQ(int_of(dm.get_var(a)), 1);
    EXPECT_EQ(int_of(dm.get_var(b)), 2);
    dm.clear_domain();
    EXPECT_FALSE(dm.innermost().redefinable);
    dm.add_var("e", num(9));  // takes slot 0, a's old place
    dm.add_var("b", num(3));
    EXPECT_EQ(error_text([&] { dm.get_var(a); }), "Runtime Error: Use of undefined variable \"a\".");
    EXPECT_EQ(int_of(dm.get_var(b)), 3);
    // A cache pointing past the emptied slots is never read either.
    dm.clear_domain();
    EXPECT_EQ(error_text([&] { dm.get_var(b); }), "Runtime Error: Use of undefined variable \"b\".");
}

TEST_F(ScopeStack, ExternalStackComesFirst) {
    dm.add_var("both", num(1));
    dm.add_var("own_only", num(2));
    domain_manager::scope_stack fiber(1);
    fiber[0].domain_add_var_local("both", num(10));
    slot = &fiber;
    var_id both("both"), own_only("own_only");
    EXPECT_EQ(int_of(dm.get_var(both)), 10);
    EXPECT_EQ(int_of(dm.get_var(both)), 10);  // cached hit on the fiber's stack
    EXPECT_EQ(int_of(dm.get_var(own_only)), 2);
    EXPECT_EQ(int_of(dm.get_var("both")), 10);
    dm.add_domain();
    dm.add_var("f", num(3));
    EXPECT_EQ(fiber.size(), 2u);
    EXPECT_EQ(dm.own_stack().size(), 1u);
    dm.remove_domain();
    slot = nullptr;
    EXPECT_EQ(int_of(dm.get_var(both)), 1);
}

TEST_F(ScopeStack, DefinitionByIdentifier) {
    dm.add_domain();
    var_id first("x"), other("x");
    dm.add_var_no_return(first, num(1));
    EXPECT_EQ(first.scope, dm.innermost().identity());
    any two = num(2);
    dm.add_var_no_return(other, two);  // another identifier: rebinds silently
    EXPECT_EQ(dm.innermost().get_var("x").content, two.content);
    EXPECT_EQ(error_text([&] { dm.add_var_no_return(first, num(3)); }),
              "Runtime Error: Target domain exist variable \"x\".");
    EXPECT_EQ(dm.innermost().get_var("x").content, two.content);

    any four = num(4), five = num(5);
    dm.add_var_no_return(first, four, true);  // override
    EXPECT_EQ(dm.innermost().get_var("x").content, four.content);
    dm.innermost().redefinable = true;  // a loop's later pass
    dm.add_var_no_return(first, five);
    EXPECT_EQ(dm.innermost().get_var("x").content, five.content);
    EXPECT_EQ(dm.innermost().size(), 1u);
}

// A struct instance's scope: inherited members are bound by name, and a body
// definition through any identifier is refused unless it overrides.
TEST_F(ScopeStack, InheritedNamesAreNotSilentlyReplaced) {
    dm.add_domain();
    dm.innermost().refuse_redefinition = true;
    any inherited = num(1);
    dm.add_var("x", inherited);
    var_id body("x");
    EXPECT_EQ(error_text([&] { dm.add_var_no_return(body, num(2)); }),
              "Runtime Error: Target domain exist variable \"x\".");
    EXPECT_EQ(dm.innermost().get_var("x").content, inherited.content);
    any replaced = num(3);
    dm.add_var_no_return(body, replaced, true);
    EXPECT_EQ(dm.innermost().get_var("x").content, replaced.content);
    dm.remove_domain();
    dm.add_domain();
    EXPECT_FALSE(dm.innermost().refuse_redefinition);
}

TEST_F(ScopeStack, DefinitionByName) {
    dm.add_var("x", num(1));
    EXPECT_EQ(error_text([&] { dm.add_var("x", num(2)); }), "Runtime Error: Target domain exist variable \"x\".");
    any two = num(2);
    dm.add_var_no_return("x", two, true);
    EXPECT_EQ(dm.get_var("x").content, two.content);
    dm.add_var_no_return(qx::namespace_marker, num(0));
    EXPECT_TRUE(dm.global().contains("__PRAGMA_QX_NAMESPACE_DEFINITION__"));
}

TEST_F(ScopeStack, BuiltinsAndExport) {
    EXPECT_EQ(dm.get_namespace()->scope->size(), 0u);
    any r = num(7);
    dm.add_buildin_var("range", r).add_var("mine", num(1)).add_var("also", num(2));
    EXPECT_EQ(dm.get_var("range").content, r.content);
    EXPECT_TRUE(dm.builtin_names().contains("range"));
    names.declare("range");
    EXPECT_EQ(error_text([&] { names.declare("range"); }), "Runtime Error: Redefinition of variable \"range\".");

    // Bound already: refused, but the name is recorded as built-in anyway.
    EXPECT_EQ(error_text([&] { dm.add_buildin_var("mine", num(3)); }),
              "Runtime Error: Target domain exist variable \"mine\".");
    EXPECT_TRUE(dm.builtin_names().contains("mine"));
    EXPECT_EQ(int_of(dm.get_var("mine")), 1);

    names.push();
    dm.add_buildin_type("number", [] { return num(0); }, typeid(qx::numeric));
    const any t = dm.get_var("number");
    EXPECT_EQ(t.content->protect_level, 1);
    const auto& type = t.const_val<qx::type_t>();
    EXPECT_EQ(type.id.id, 0u);
    EXPECT_TRUE(type.id == qx::type_id(typeid(qx::numeric), 0));
    EXPECT_EQ(int_of(type.constructor()), 0);
    EXPECT_EQ(type.extension, nullptr);

    auto ns = dm.get_namespace();
    EXPECT_EQ(ns->scope->size(), 1u);
    EXPECT_EQ(ns->scope->get_var("also").content, dm.get_var("also").content);
}

TEST_F(ScopeStack, StructRecords) {
    names.declare("outer");
    names.push();
    names.declare(qx::struct_marker);
    names.declare("member");
    names.declare("shadowed");
    names.push();
    names.declare("shadowed");
    EXPECT_TRUE(names.exist_record_in_struct("member"));
    EXPECT_FALSE(names.exist_record_in_struct("shadowed"));
    EXPECT_FALSE(names.exist_record_in_struct("outer"));
    EXPECT_FALSE(names.exist_record_in_struct("nobody"));
    names.clear_innermost();
    EXPECT_TRUE(names.exist_record_in_struct("shadowed"));
}

TEST_F(ScopeStack, CompileTimeValues) {
    // Levels in step: the global level has a value, the inner level only declares.
    names.declare("c");
    dm.add_var("c", num(5));
    var_id id("c");
    EXPECT_EQ(int_of(optimizable(id)), 5);
    EXPECT_EQ(id.scope, dm.global().identity());

    dm.add_domain();
    names.push();
    names.declare("c");  // declared here, bound only outside
    EXPECT_FALSE(optimizable(id).has_value());
    var_id unknown("zz");
    EXPECT_FALSE(optimizable(unknown).has_value());

    dm.add_domain();  // out of step
    var_id again("c");
    EXPECT_FALSE(optimizable(again).has_value());
}

TEST_F(ScopeStack, RemoveNeverDropsGlobalOrUnderflows) {
    dm.remove_domain();
    EXPECT_EQ(dm.own_stack().size(), 1u);
    domain_manager::scope_stack empty;
    slot = &empty;
    dm.remove_domain();
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(error_text([&] { dm.add_var("x", num(1)); }), "Internal Error: The scope stack is empty.");
    slot = nullptr;
}

// A finalizer that runs while a scope is emptied may push scopes and so
// relocate the very stack being emptied.
TEST_F(ScopeStack, FinalizerMayGrowTheStackWhileAScopeIsRemoved) {
    int finalized = 0;
    qx::callable fin{[&](qx::args_type&) {
        for (int i = 0; i < 200; ++i) dm.add_domain();
        dm.add_var("inside", num(1));
        for (int i = 0; i < 200; ++i) dm.remove_domain();
        ++finalized;
        return any();
    }};
    qx::domain_type proto;
    proto.domain_add_var_local("finalize", any::make_protect<qx::callable>(fin));
    dm.add_domain();
    dm.add_var("obj", any::make<qx::structure>(qx::type_id(typeid(qx::structure), 1), "s", proto));
    dm.add_var("other", num(2));
    dm.remove_domain();
    EXPECT_EQ(finalized, 1);
    EXPECT_EQ(dm.own_stack().size(), 1u);
}

// A finalizer that runs while a scope is emptied finds it empty already, and what
// it binds there is released before the scope is popped.
TEST_F(ScopeStack, FinalizerSeesTheEmptiedScopeAndItsBindingsGo) {
    any late = num(3);
    std::string seen;
    var_id other("other");
    qx::callable fin{[&](qx::args_type&) {
        seen = error_text([&] { dm.get_var(other); });
        dm.add_var("late", late);
        return any();
    }};
    qx::domain_type proto;
    proto.domain_add_var_local("finalize", any::make_protect<qx::callable>(fin));
    dm.add_domain();
    dm.add_var("other", num(2));
    EXPECT_EQ(int_of(dm.get_var(other)), 2);  // cached on the scope
    dm.add_var("obj", any::make<qx::structure>(qx::type_id(typeid(qx::structure), 1), "s", proto));
    dm.remove_domain();
    EXPECT_EQ(seen, "Runtime Error: Use of undefined variable \"other\".");
    EXPECT_EQ(late.content->refcount, 1);
    EXPECT_EQ(dm.own_stack().size(), 1u);
    EXPECT_EQ(dm.innermost().size(), 0u);
}

// A slot shared by an instance and its subcontexts: every manager reading
// through it follows each change, whichever manager pushed on the stack in it,
// and one that is gone is no longer told.
TEST(ScopeSlot, EveryManagerReadingThroughItFollowsIt) {
    domain_manager parent(64);
    auto sub = std::make_unique<domain_manager>(parent.own_slot(), 64);
    auto later = std::make_unique<domain_manager>(parent.own_slot(), 64);
    domain_manager::scope_stack fiber(1);
    fiber[0].domain_add_var_local("v", num(1));
    parent.own_slot() = &fiber;
    for (domain_manager* m : {&parent, sub.get(), later.get()}) EXPECT_EQ(&m->active(), &fiber);
    // A fixed read through one manager after another pushed and bound.
    sub->add_domain();
    sub->add_var("w", num(2));
    var_id v("v"), w("w");
    std::uint32_t vs = 0, ws = 0;
    EXPECT_EQ(int_of(parent.get_fixed(v, 1, vs)), 1);
    EXPECT_EQ(int_of(parent.get_fixed(w, 0, ws)), 2);
    EXPECT_EQ(int_of(later->get_fixed(w, 0, ws)), 2);
    later->remove_domain();
    EXPECT_EQ(fiber.size(), 1u);
    EXPECT_EQ(int_of(sub->get_fixed(v, 0, vs)), 1);
    sub.reset();  // in the middle of the readers
    parent.own_slot() = nullptr;
    EXPECT_EQ(&parent.active(), &parent.own_stack());
    EXPECT_EQ(&later->active(), &later->own_stack());
    later.reset();
    parent.own_slot().set(&fiber);
    EXPECT_EQ(&parent.active(), &fiber);
    parent.own_slot() = nullptr;
    domain_manager::drop_scopes(fiber);
}

// Garbage collection may free a subcontext's instance after its parent's: the
// managers reading through the parent's slot go on with their own stacks.
TEST(ScopeSlot, ReadersOutliveTheManagerOwningIt) {
    auto parent = std::make_unique<domain_manager>(64);
    domain_manager sub(parent->own_slot(), 64);
    domain_manager sub_sub(sub.own_slot(), 64);
    domain_manager::scope_stack fiber(1);
    parent->own_slot() = &fiber;
    EXPECT_EQ(&sub.active(), &fiber);
    parent->own_slot() = nullptr;
    parent.reset();
    EXPECT_EQ(&sub.active(), &sub.own_stack());
    sub.add_var("v", num(3));
    var_id v("v");
    std::uint32_t vs = 0;
    EXPECT_EQ(int_of(sub.get_fixed(v, 0, vs)), 3);
    // Its own slot now serves it and its own readers alike.
    EXPECT_EQ(&sub.external_slot(), &sub.own_slot());
    sub.own_slot() = &fiber;
    EXPECT_EQ(&sub.active(), &fiber);
    EXPECT_EQ(&sub_sub.active(), &fiber);
    sub.own_slot() = nullptr;
    EXPECT_EQ(&sub.active(), &sub.own_stack());
    EXPECT_EQ(&sub_sub.active(), &sub_sub.own_stack());
    domain_manager::drop_scopes(fiber);
}

// Below the first scope a stack keeps empty guard scopes: a read by depth past
// the stack's scopes lands on one, at every size and after every relocation, and
// the innermost scope is always the one a read at depth 0 reaches.
TEST(ScopeStackGuards, AReadPastTheFirstScopeFindsAnEmptyGuard) {
    domain_manager::scope_stack s;
    auto check = [&](const std::string& where) {
        ASSERT_GE(s.capacity(), s.size()) << where;
        if (!s.empty()) {
            EXPECT_EQ(&s.from_top(0), &s.back()) << where;
        }
        for (std::size_t d = 0; d < s.size() && d < qx::fixed_depth_limit; ++d)
            EXPECT_EQ(&s.from_top(d), &s[s.size() - 1 - d]) << where << " at " << d;
        for (std::size_t d = s.size(); d < qx::fixed_depth_limit; ++d) {
            qx::domain_type& g = s.from_top(d);
            EXPECT_EQ(g.size(), 0u) << where << " at " << d;
            for (const qx::domain_type& live : s) EXPECT_NE(g.identity(), live.identity()) << where << " at " << d;
        }
    };
    check("empty");
    for (int i = 0; i < 40; ++i) {
        s.emplace_back().domain_add_var_local("v", num(i));  // relocates now and then
        check("pushed " + std::to_string(i + 1));
    }
    for (int i = 0; i < 40; ++i) {
        s.pop_back();
        check("popped to " + std::to_string(s.size()));
    }
    s.emplace_back();
    s.reserve(200);  // relocates
    check("reserved");
    domain_manager::drop_scopes(s);
}

// A finalizer that runs while a scope is removed pushes enough scopes to
// relocate the stack and reads names by depth there; the reads after it, by
// depth and by search, find the names where they are.
TEST_F(ScopeStack, FixedReadsAroundAFinalizerThatRelocatesTheStack) {
    var_id inner("inner"), outer("outer");
    std::uint32_t inner_slot = 0, outer_slot = 0;
    std::int64_t seen = 0;
    qx::callable fin{[&](qx::args_type&) {
        for (int i = 0; i < 100; ++i) dm.add_domain();
        dm.add_var("inner", num(5));
        dm.add_domain();
        seen = int_of(dm.get_fixed(inner, 1, inner_slot));
        seen += int_of(dm.get_fixed(inner, 1, inner_slot));
        for (int i = 0; i < 101; ++i) dm.remove_domain();
        return any();
    }};
    qx::domain_type proto;
    proto.domain_add_var_local("finalize", any::make_protect<qx::callable>(fin));
    dm.add_domain();
    dm.add_var("outer", num(1));
    dm.add_domain();
    EXPECT_EQ(int_of(dm.get_fixed(outer, 1, outer_slot)), 1);
    dm.add_var("obj", any::make<qx::structure>(qx::type_id(typeid(qx::structure), 1), "s", proto));
    dm.remove_domain();
    EXPECT_EQ(seen, 10);
    EXPECT_EQ(dm.active().size(), 2u);
    EXPECT_EQ(int_of(dm.get_fixed(outer, 0, outer_slot)), 1);
    EXPECT_EQ(int_of(dm.get_fixed(outer, 0, outer_slot)), 1);
    EXPECT_EQ(&dm.get_fixed(outer, 0, outer_slot), &dm.get_var(outer));
    dm.remove_domain();
}

}  // namespace

}  // namespace scope_stack_test
