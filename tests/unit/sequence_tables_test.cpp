// The member tables of arrays, lists and their iterators: names in the order
// they are registered, with their kinds.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "quenscript/cni.h"
#include "quenscript/member_tables.h"
#include "quenscript/value.h"
#include "runtime/name_space.h"
#include "type_ext/registry.h"

namespace sequence_tables_test {

namespace {

using qx::callable;
using qx_impl::any;

// Name and kind of each entry by slot, that is in registration order; -1 for
// an entry that is no callable.
std::vector<std::pair<std::string, int>> table(const std::shared_ptr<qx::name_space>& ns) {
    // Runs before ns is dereferenced. Since ns refers to the global pointer itself, a pointer set
    // by this call is the one read below. It runs for each table, so repeated calls have to be
    // harmless.
    qx_impl::init_extensions();
    // One row for each entry, indexed by slot; this relies on the slots running from 0 to size - 1
    // without gaps.
    std::vector<std::pair<std::string, int>> rows(ns->scope->size());
    for (const auto& [name, slot] : ns->scope->entries()) {
        const any& v = ns->scope->slot(slot);
        // Placing rows by slot makes the result independent of the order in which entries() yields
        // names: "at" in slot 1 of the array table always becomes rows[1].
        rows[slot] = {std::string(name), v.is<callable>() ? v.const_val<callable>().kind : -1};
    }
    return rows;
}

constexpr int F = callable::foldable, P = callable::property, N = -1;

// The whole vector is compared, so adding, removing, renaming or moving a member, or changing its
// kind, fails the test. "iterator" has kind N because it holds a namespace, not a callable.
TEST(SequenceTables, ArrayMembersInOrderWithTheirKinds) {
    const std::vector<std::pair<std::string, int>> want = {
        {"iterator", N},   {"at", F},         {"front", P},       {"back", P},      {"begin", P},
        {"end", P},        {"empty", F},      {"size", P},        {"clear", F},     {"insert", F},
        {"erase", F},      {"push_front", F}, {"pop_front", F},   {"push_back", F}, {"pop_back", F},
        {"sort", F},       {"to_hash_set", F}, {"to_hash_map", F}, {"enumerate", F}, {"to_list", F},
        {"join", F},
    };
    EXPECT_EQ(table(qx_impl::array_ext), want);
    EXPECT_EQ(table(qx_impl::array_iterator_ext),
              (std::vector<std::pair<std::string, int>>{{"next", F}, {"next_n", F}, {"prev", F}, {"prev_n", F}, {"data", P}}));
}

// The order differs from the array's: there is no "at", so "front" takes slot 1, and "remove",
// "reverse" and "unique" come before "sort".
TEST(SequenceTables, ListMembersInOrderWithTheirKinds) {
    const std::vector<std::pair<std::string, int>> want = {
        {"iterator", N},  {"front", P}, {"back", P},      {"begin", P},     {"end", P},
        {"empty", F},     {"size", P},               {"clear", F},     {"insert", F},    {"erase", F},
        {"push_front", F}, {"pop_front", F},         {"push_back", F}, {"pop_back", F},  {"remove", F},
        {"reverse", F},   {"unique", F},             {"sort", F},
    };
    EXPECT_EQ(table(qx_impl::list_ext), want);
    EXPECT_EQ(table(qx_impl::list_iterator_ext),
              (std::vector<std::pair<std::string, int>>{{"next", F}, {"prev", F}, {"data", P}}));
}

TEST(SequenceTables, IteratorTablesAreReachedFromTheirContainers) {
    qx_impl::init_extensions();
    const any& arrays = qx_impl::array_ext->scope->get_var("iterator");
    const any& lists = qx_impl::list_ext->scope->get_var("iterator");
    EXPECT_EQ(arrays.content->protect_level, 1);
    // Comparing shared pointers checks that the entry leads to the same table object as the
    // global, not to a copy with equal contents.
    EXPECT_EQ(arrays.const_val<std::shared_ptr<qx::name_space>>(), qx_impl::array_iterator_ext);
    EXPECT_EQ(lists.const_val<std::shared_ptr<qx::name_space>>(), qx_impl::list_iterator_ext);
    // Each entry of the four tables, callable or namespace, must be stored at protect level 1; the
    // name is printed for one that is not.
    for (const auto* ns : {&qx_impl::array_ext, &qx_impl::list_ext, &qx_impl::array_iterator_ext, &qx_impl::list_iterator_ext})
        for (const auto& [name, slot] : (*ns)->scope->entries())
            EXPECT_EQ((*ns)->scope->slot(slot).content->protect_level, 1) << name;
}

}  // namespace

}  // namespace sequence_tables_test
