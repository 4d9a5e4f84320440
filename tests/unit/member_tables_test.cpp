// The member tables are made before main, once, and neither the library's
// filling nor a context replaces them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "type_ext/create_context.h"
#include "instance/gc.h"
#include "quenscript/member_tables.h"
#include "runtime/name_space.h"
#include "type_ext/registry.h"

namespace member_tables_test {

namespace {

// Snapshots the address each slot holds, in slot order, without sharing ownership. Two snapshots
// are equal only while every slot points at the same table; entries added to a table don't show.
std::vector<const qx::name_space*> tables() {
    std::vector<const qx::name_space*> out;
    for (const std::shared_ptr<qx::name_space>* slot : qx_impl::member_table_slots) out.push_back(slot->get());
    return out;
}

TEST(MemberTables, AllMadeBeforeMain) {
    for (const qx::name_space* t : tables()) EXPECT_NE(t, nullptr);
    EXPECT_NE(qx_impl::number_ext, nullptr);
}

TEST(MemberTables, MakingAgainLeavesThemAlone) {
    const auto before = tables();
    qx_impl::make_member_tables();
    EXPECT_EQ(tables(), before);
}

TEST(MemberTables, FillingAndContextsKeepThem) {
    const auto before = tables();
    // Filling runs on its own before a context is created, with a comparison after each, so a
    // failure tells which step swapped a table.
    qx_impl::init_extensions();
    EXPECT_EQ(tables(), before);
    std::shared_ptr<qx::context_type> ctx = qx::create_context({});
    EXPECT_EQ(tables(), before);
    EXPECT_NE(qx_impl::number_ext, nullptr);
    // Collected last, so the checks above run while the context is alive.
    qx::collect_garbage(ctx);
}

}  // namespace

}  // namespace member_tables_test
