// Dropping scopes down to a depth, the way blocks, calls, caught exceptions and
// the end of a program leave the scope stack.
#include <gtest/gtest.h>

#include <cstddef>
#include <typeinfo>

#include "quenscript/value.h"
#include "runtime/domain_manager.h"
#include "runtime/structure.h"
#include "runtime/type.h"

namespace scope_unwind_test {

namespace {

using qx::any;
using qx::domain_manager;

struct ScopeUnwind : ::testing::Test {
    qx::scope_slot slot;
    domain_manager dm{slot, 64};

    void grow_to(domain_manager::scope_stack& s, std::size_t size) {
        while (s.size() < size) s.emplace_back();
        for (auto& scope : s) scope.domain_add_var_local("v", any::make<qx::numeric>(1));
    }
};

TEST_F(ScopeUnwind, ActiveStackStopsAtDepthAndKeepsTheGlobalScope) {
    domain_manager::scope_stack fiber;
    const struct {
        bool external;
        std::size_t size, depth, left;
    } cases[] = {
        {false, 5, 2, 2}, {false, 5, 0, 1}, {false, 2, 4, 2},  // the own stack keeps its global scope
        {true, 3, 1, 1},  {true, 3, 0, 0},                      // a fiber's stack may go empty
    };
    for (const auto& c : cases) {
        slot = c.external ? &fiber : nullptr;
        grow_to(dm.active(), c.size);
        dm.remove_domains_above(c.depth);
        EXPECT_EQ(dm.active().size(), c.left) << c.external << " " << c.size << " " << c.depth;
        for (auto& scope : dm.active()) EXPECT_EQ(scope.size(), 1u);
    }
    slot = nullptr;
    domain_manager::drop_scopes(fiber);
    EXPECT_TRUE(fiber.empty());
}

// A finalizer that runs while a scope is dropped and leaves scopes behind: the
// stack still ends at the depth asked for, each dropped scope emptied first.
TEST_F(ScopeUnwind, ScopesLeftByAFinalizerGoToo) {
    int finalized = 0;
    qx::callable fin{[&](qx::args_type&) {
        dm.add_domain();
        dm.add_domain();
        dm.add_var("left", any::make<qx::numeric>(2));
        ++finalized;
        return any();
    }};
    qx::domain_type proto;
    proto.domain_add_var_local("finalize", any::make_protect<qx::callable>(fin));
    dm.add_domain();
    dm.add_var("obj", any::make<qx::structure>(qx::type_id(typeid(qx::structure), 1), "s", proto));
    dm.remove_domains_above(1);
    EXPECT_EQ(finalized, 1);
    EXPECT_EQ(dm.own_stack().size(), 1u);

    domain_manager::drop_scopes(dm.own_stack());
    EXPECT_TRUE(dm.own_stack().empty());
}

// A call's end (pop_call_scope_to, with its common case inline) leaves the
// active stack as the general drop to the call's depth leaves it: the same
// depth, the scopes below untouched, every value of the dropped scopes let go.
TEST_F(ScopeUnwind, CallScopeEndsAsTheGeneralDropEnds) {
    const struct {
        bool external;
        std::size_t size, depth;
        bool bound;  // the innermost scope binds a name (else it is empty)
    } cases[] = {
        {false, 3, 2, false}, {false, 3, 2, true},  // the call's own scope, the common case
        {false, 5, 2, false}, {false, 5, 2, true},  // a callee left scopes above its own
        {false, 1, 0, false}, {false, 2, 0, false},  // depth 0 on the own stack keeps the global scope
        {true, 1, 0, true},   {true, 2, 1, false},  {true, 4, 1, true},  // a fiber's stack
    };
    for (const auto& c : cases) {
        std::size_t left[2];
        long held[2];
        for (int general = 0; general < 2; ++general) {
            domain_manager::scope_stack fiber;
            slot = c.external ? &fiber : nullptr;
            domain_manager::drop_scopes(dm.active(), c.external ? 0 : 1);
            while (dm.active().size() < c.size) dm.add_domain();
            const any value = any::make<qx::numeric>(7);
            if (c.bound) dm.add_var("v", value);
            if (general)
                dm.remove_domains_above(c.depth);
            else
                dm.pop_call_scope_to(c.depth, 0, 0);
            left[general] = dm.active().size();
            held[general] = value.content->refcount;
            domain_manager::drop_scopes(fiber);
            slot = nullptr;
        }
        const auto what = ::testing::Message() << c.external << " " << c.size << " " << c.depth << " " << c.bound;
        EXPECT_EQ(left[0], left[1]) << what;
        EXPECT_EQ(held[0], held[1]) << what;
        EXPECT_EQ(held[0], 1) << what;
    }
}

}  // namespace

}  // namespace scope_unwind_test
