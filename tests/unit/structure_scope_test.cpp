// The member scope of an instance: found through one identifier across many
// instances, and released wherever and whenever the last share goes.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "quenscript/value.h"
#include "runtime/domain.h"
#include "runtime/structure.h"
#include "runtime/type.h"
#include "support/numbers.h"

namespace structure_scope_test {

namespace {

using qx_test::num;
using qx_test::int_of;
using qx::any;
using qx::args_type;
using qx::domain_type;
using qx::structure;
using qx::type_id;

// An instance of a struct whose members are the given names, bound to 1, 2, ...
// in that order, plus the given extra members.
any make(const char* struct_name, std::uint64_t id, const std::vector<std::string>& names,
         std::function<void(domain_type&)> extra = {}) {
    domain_type proto;
    std::int64_t v = 0;
    for (const std::string& n : names) proto.domain_add_var_local(n, num(++v));
    if (extra) extra(proto);
    return any::make<structure>(type_id(typeid(structure), id), struct_name, proto);
}

// The member's value as text, or the error.
std::string read(const any& instance, qx::var_id& member) {
    try {
        return std::to_string(int_of(const_cast<any&>(instance).val<structure>().get_var(member)));
    } catch (const std::exception& e) {
        return e.what();
    }
}

// One identifier, as one member access in a loop body uses it, read on a table of
// instances in turn: each answer is that instance's member, whatever it cached
// before, and a miss names the instance's struct.
TEST(StructureScope, OneIdentifierAcrossInstances) {
    struct row {
        any instance;
        const char* expect;  // the value's text, or the error
    };
    any first = make("a", 1, {"x", "y"});
    const row rows[] = {
        {first, "2"},
        {make("a", 1, {"x", "y"}), "2"},   // same layout, other instance
        {make("b", 2, {"y", "x"}), "1"},   // another slot
        {make("c", 3, {"x"}), "Runtime Error: Struct \"c\" have no member called \"y\"."},
        {first, "2"},                       // back to the first after a miss
        {make("d", 4, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "y"}),
         "18"},  // a scope big enough to find names through a map
    };
    qx::var_id y("y");
    for (const row& r : rows) EXPECT_EQ(read(r.instance, y), r.expect) << r.instance.const_val<structure>().name;
    // Writing through the identifier changes only the instance it was used on.
    structure& a = first.val<structure>();
    a.get_var(y) = num(7);
    EXPECT_EQ(int_of(rows[1].instance.const_val<structure>().scope->get_var("y")), 2);
    EXPECT_EQ(int_of(a.scope->get_var("y")), 7);
}

// Instances made and released on either side of a running worker, and released
// on another thread: finalize runs once for each, and every scope is let go.
TEST(StructureScope, ReleasedWhereverTheLastShareGoes) {
    std::atomic<int> finalized{0};
    auto finalize = [&](domain_type& d) {
        d.domain_add_var_local("finalize", any::make_protect<qx::callable>(qx::callable{[&](args_type&) {
                                   ++finalized;
                                   return any();
                               }}));
    };
    std::vector<any> made;
    for (int i = 0; i < 4; ++i) made.push_back(make("s", 1, {"v"}, finalize));
    std::weak_ptr<domain_type> scope = made[0].const_val<structure>().scope;
    {
        // While a worker runs, pools step aside: blocks come from the heap and
        // go back onto the hand-back list.
        qx::global_thread_counter.fetch_add(1);
        for (int i = 0; i < 4; ++i) made.push_back(make("s", 1, {"v"}, finalize));
        made.erase(made.begin(), made.begin() + 2);
        qx::global_thread_counter.fetch_sub(1);
    }
    EXPECT_EQ(finalized.load(), 2);
    EXPECT_TRUE(scope.expired());
    // The last shares of the rest go on another thread, with no worker counted.
    qx::global_thread_counter.fetch_add(1);
    std::thread([list = std::move(made)]() mutable { list.clear(); }).join();
    qx::global_thread_counter.fetch_sub(1);
    EXPECT_EQ(finalized.load(), 8);
    // And the pool goes on serving instances.
    for (int i = 0; i < 100; ++i) {
        any s = make("s", 1, {"v"});
        EXPECT_EQ(int_of(s.const_val<structure>().scope->get_var("v")), 1);
    }
}

}  // namespace

}  // namespace structure_scope_test
