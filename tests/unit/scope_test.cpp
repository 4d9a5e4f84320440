// Scopes, identifier caches and namespaces.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "quenscript/value.h"
#include "runtime/domain.h"
#include "runtime/name_space.h"
#include "support/numbers.h"

namespace scope_test {

namespace {

using qx_test::num;
using qx_test::int_of;
using qx::any;
using qx::domain_type;
using qx::var_id;

// Only exceptions derived from std::exception become text; anything else thrown by f passes
// through and fails the test that called it.
std::string error_text(auto&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(Scope, FirstLookupSearchesAndCaches) {
    domain_type s;
    s.domain_add_var_local("a", num(1));
    s.domain_add_var_local("b", num(2));
    var_id id("b");
    // Seeded with 7 so that a lookup that wrote the depth, even with zero, would show up below.
    id.depth = 7;
    // Scope 0 marks an identifier that has nothing cached, so the first get_var has to search by
    // name and then fill in slot and scope.
    EXPECT_EQ(id.scope, 0u);
    EXPECT_EQ(int_of(s.get_var(id)), 2);
    EXPECT_EQ(id.slot, 1u);
    EXPECT_EQ(id.scope, s.identity());
    EXPECT_EQ(id.depth, 7u);  // get_var never touches the depth
    // A hit reads the cached slot, whatever the name says.
    id.name = "a";
    EXPECT_EQ(int_of(s.get_var(id)), 2);
    id.name = "b";
    // Unlike get_var, this form stores the depth it is given: 7 becomes 3, while the value still
    // comes from cached slot 1.
    EXPECT_EQ(int_of(s.get_var_no_check(id, 3)), 2);
    EXPECT_EQ(id.depth, 3u);
}

TEST(Scope, UndefinedNameFailsAndLeavesCache) {
    domain_type s;
    var_id id("nope");
    EXPECT_EQ(error_text([&] { s.get_var(id); }), "Runtime Error: Use of undefined variable \"nope\".");
    // The failed search must not record this scope's identity, or the next lookup would count as a
    // hit on a slot that was never found.
    EXPECT_EQ(id.scope, 0u);
    EXPECT_EQ(error_text([&] { s.get_var("nope"); }), "Runtime Error: Use of undefined variable \"nope\".");
    EXPECT_EQ(error_text([&] { s.get_slot_id("nope"); }), "Runtime Error: Use of undefined variable \"nope\".");
}

// An identifier can outlive the scope it was resolved in. A hit is decided by comparing
// identities, so a new scope, even one built in the same storage, needs an identity of its own.
TEST(Scope, DestroyedScopeIdentityIsNeverReused) {
    var_id id("x");
    qx::scope_identity old = 0;
    {
        domain_type s;
        s.domain_add_var_local("x", num(1));
        s.get_var(id);
        old = id.scope;
        EXPECT_EQ(old, s.identity());
    }
    ASSERT_EQ(id.scope, old);
    domain_type fresh;
    // Defining "y" first moves "x" to slot 1, while the identifier still has slot 0 from the
    // destroyed scope. A false hit would read 5 instead of 9.
    fresh.domain_add_var_local("y", num(5));
    fresh.domain_add_var_local("x", num(9));
    EXPECT_NE(fresh.identity(), old);
    EXPECT_EQ(int_of(fresh.get_var(id)), 9);
    EXPECT_EQ(id.slot, 1u);
}

TEST(Scope, RelocationRenewsIdentity) {
    domain_type s;
    s.domain_add_var_local("x", num(4));
    s.redefinable = true;
    var_id id("x");
    s.get_var(id);
    auto old = s.identity();
    // This extra reference keeps the record reachable after the move, so its count can show
    // whether the move added a reference.
    any held = s.get_var("x");
    const auto count = held.content->refcount;

    domain_type moved(std::move(s));
    EXPECT_NE(s.identity(), old);  // the moved-from place is renewed too
    EXPECT_NE(moved.identity(), old);
    EXPECT_FALSE(moved.redefinable);
    EXPECT_EQ(held.content->refcount, count);  // moved, not shared again
    EXPECT_EQ(s.size(), 0u);
    // The identifier was cached under the old identity, so this lookup misses, searches by name
    // and takes on the new scope's identity.
    EXPECT_EQ(int_of(moved.get_var(id)), 4);
    EXPECT_EQ(id.scope, moved.identity());

    // Growing a stack of scopes relocates them the same way.
    std::vector<domain_type> stack(1);
    stack[0].domain_add_var_local("x", num(1));
    var_id in_stack("x");
    stack[0].get_var(in_stack);
    auto before = stack[0].identity();
    // Asking for one element more than the capacity forces the vector to reallocate, which puts
    // the existing scope at a new address.
    stack.resize(stack.capacity() + 1);
    EXPECT_NE(stack[0].identity(), before);
    EXPECT_EQ(int_of(stack[0].get_var(in_stack)), 1);
}

TEST(Scope, CopySharesRecordsWithOwnIdentity) {
    domain_type s;
    s.domain_add_var_local("a", num(1));
    s.domain_add_var_local("b", num(2));
    s.redefinable = true;
    var_id id("a");
    s.get_var(id);

    domain_type c(s);
    EXPECT_NE(c.identity(), s.identity());
    EXPECT_FALSE(c.redefinable);
    // Slot numbers carry over to the copy, and each slot points at the same record as in the
    // source until one side rebinds it.
    EXPECT_EQ(c.get_slot_id("b"), s.get_slot_id("b"));
    EXPECT_EQ(c.get_var("a").content, s.get_var("a").content);

    c.get_var("a").val<qx::numeric>() = 10;  // in place: seen through both
    EXPECT_EQ(int_of(s.get_var("a")), 10);
    // Rebinding replaces the record in the copy's slot instead of writing into the shared one, so
    // the source still reads 2.
    c.domain_add_var_local("b", num(20));  // rebinding: only the copy
    EXPECT_EQ(int_of(s.get_var("b")), 2);

    EXPECT_EQ(int_of(c.get_var(id)), 10);  // cached on the source: misses, refreshes
    EXPECT_EQ(id.scope, c.identity());
}

TEST(Scope, RedefinitionRules) {
    struct row {
        bool redefinable;
        bool override_;
        bool answer;
    };
    // The second definition wins when either flag is set. With both false it is refused: the
    // answer is false and the name keeps the first record.
    for (row r : {row{false, false, false}, row{true, false, true}, row{false, true, true}, row{true, true, true}}) {
        domain_type s;
        any old = num(1), fresh = num(2);
        // The name is new here and the row's flag is set afterwards, so the row governs only the
        // second definition.
        s.add_var_optimal("x", old, false);
        s.redefinable = r.redefinable;
        EXPECT_EQ(s.add_var_optimal("x", fresh, r.override_), r.answer);
        EXPECT_EQ(s.get_var("x").content, (r.answer ? fresh : old).content);
        EXPECT_EQ(s.size(), 1u);
    }
}

TEST(Scope, RebindingTheSameRecordChangesNothing) {
    domain_type s;
    any v = num(3);
    s.domain_add_var_local("x", v);
    // Two references: the local v and the scope's slot. Binding the same record to "x" again must
    // leave that at two, and the new name "y" adds the third.
    EXPECT_EQ(v.content->refcount, 2);
    s.domain_add_var_local("x", v);
    EXPECT_TRUE(s.add_var_optimal("y", v, false));
    EXPECT_EQ(v.content->refcount, 3);
    // The argument comes out of the very slot being written, so the record must survive being
    // replaced by itself with its count unchanged.
    s.domain_add_var_local("x", s.get_var("x"));
    EXPECT_EQ(v.content->refcount, 3);
}

TEST(Scope, DefinitionByIdentifierCaches) {
    domain_type s;
    // Takes slot 0, so that "x" lands in slot 1 and the cached slot can be told from a plain zero.
    s.domain_add_var_local("pad", num(0));
    var_id id("x");
    id.depth = 5;
    s.domain_add_var_by_id(id, num(1));
    EXPECT_EQ(id.slot, 1u);
    EXPECT_EQ(id.scope, s.identity());
    EXPECT_EQ(id.depth, 5u);
    var_id other("x");
    any two = num(2);
    s.domain_add_var_by_id(other, two);  // present: rebinds, caches
    EXPECT_EQ(other.slot, 1u);
    EXPECT_EQ(s.get_var("x").content, two.content);
    EXPECT_EQ(s.size(), 2u);
}

TEST(Scope, ClearGivesFreshIdentity) {
    domain_type s;
    s.domain_add_var_local("a", num(1));
    s.domain_add_var_local("b", num(2));
    s.redefinable = true;
    var_id id("b");
    s.get_var(id);
    auto old = id.scope;
    s.clear();
    EXPECT_EQ(s.size(), 0u);
    EXPECT_FALSE(s.redefinable);
    EXPECT_NE(s.identity(), old);
    // The stale slot 1 can no longer be read through the cache.
    s.domain_add_var_local("b", num(7));
    // "b" sat in slot 1 before the clear and is now the only entry, in slot 0. The renewed
    // identity forces a search, where the old slot would point past the end.
    EXPECT_EQ(int_of(s.get_var(id)), 7);
    EXPECT_EQ(id.slot, 0u);
}

TEST(Scope, ReleasesValuesOnClearAndDestruction) {
    any v = num(1);
    {
        domain_type s;
        s.domain_add_var_local("x", v);
        EXPECT_EQ(v.content->refcount, 2);
        s.clear();
        EXPECT_EQ(v.content->refcount, 1);
        // Bound again so that the destructor, too, has a reference to release; the count has to
        // fall back to 1 after the block.
        s.domain_add_var_local("x", v);
    }
    EXPECT_EQ(v.content->refcount, 1);
}

TEST(NameSpace, Identity) {
    domain_type s;
    s.domain_add_var_local("x", num(1));
    var_id id("x");
    s.get_var(id);

    // Built from an lvalue, the namespace gets a scope of its own that shares the source's
    // records, as a plain scope copy does.
    qx::name_space from_copy(s);
    EXPECT_NE(from_copy.scope->identity(), s.identity());
    EXPECT_EQ(from_copy.scope->get_var("x").content, s.get_var("x").content);
    EXPECT_FALSE(from_copy.not_owned);
    from_copy.scope->get_var(id);  // misses the source's identity, refreshes
    EXPECT_EQ(id.scope, from_copy.scope->identity());

    auto body_identity = s.identity();
    qx::name_space moved(std::move(s));
    EXPECT_NE(moved.scope->identity(), body_identity);
    EXPECT_EQ(int_of(moved.scope->get_var("x")), 1);

    qx::name_space empty;
    EXPECT_EQ(empty.scope->size(), 0u);

    auto a = std::make_shared<qx::name_space>(), b = std::make_shared<qx::name_space>();
    any va = any::make_protect<std::shared_ptr<qx::name_space>>(a);
    // Equality follows the namespace pointed to, not the record or its protection: two records of
    // a are equal, while a and b differ although both are empty.
    EXPECT_TRUE(va == any::make<std::shared_ptr<qx::name_space>>(a));
    EXPECT_FALSE(va == any::make<std::shared_ptr<qx::name_space>>(b));
    EXPECT_EQ(qx::type(va), "qx::namespace");
    EXPECT_EQ(qx::to_string(va), "[qx::namespace]");
}

TEST(NameSpace, BuiltinExtensionsExist) {
    for (auto* ext : {&qx_impl::number_ext, &qx_impl::string_ext, &qx_impl::hash_map_ext, &qx_impl::ostream_ext}) {
        // The assertion ends the test on a null pointer, before the next line dereferences it.
        ASSERT_NE(*ext, nullptr);
        EXPECT_NE((*ext)->scope, nullptr);
    }
}

}  // namespace

}  // namespace scope_test
