// Member sites cache a slot with the layout of the instance they found it in:
// every instance holding the same names in the same slots answers from that
// slot. Each shape below is read both ways, through layouts and by instance
// (the general path), and the two must agree; then the layout's own rules.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "quenscript/value.h"
#include "runtime/domain.h"
#include "runtime/layout.h"
#include "runtime/structure.h"
#include "runtime/type.h"
#include "support/numbers.h"

namespace member_layout_test {

namespace {

using qx::any;
using qx::domain_type;
using qx::structure;
using qx::type_id;
using qx_test::int_of;
using qx_test::num;

// Member layouts on or off for one test, whatever the environment says.
struct layouts_mode {
    explicit layouts_mode(bool off) { qx::set_member_layouts_off(off); }
    ~layouts_mode() { qx::set_member_layouts_off(false); }
    layouts_mode(const layouts_mode&) = delete;
    layouts_mode& operator=(const layouts_mode&) = delete;
};

// An instance whose members are the names given, bound to base + 1, base + 2, ...
// in that order. Taken over from the builder's scope, as an instance without
// "initialize" is.
any make(const char* struct_name, std::uint64_t id, const std::vector<std::string>& names, std::int64_t base) {
    domain_type members;
    for (const std::string& n : names) members.domain_add_var_local(n, num(++base));
    return any::make<structure>(type_id(typeid(structure), id), struct_name, std::move(members));
}

structure& of(const any& instance) { return const_cast<any&>(instance).val<structure>(); }

// The member's value as text, or the error.
std::string read(const any& instance, qx::var_id& member) {
    try {
        return std::to_string(int_of(of(instance).get_var(member)));
    } catch (const std::exception& e) {
        return e.what();
    }
}

// What happens to an instance between two rows.
using step = std::function<void(std::vector<any>&)>;

struct shape {
    const char* name;
    std::function<std::vector<any>()> instances;
    std::vector<std::string> members;  // read on every instance in turn, once per round
    step between_rounds;               // may add or remove members, or replace instances
};

// Every member read on every instance, two rounds, one identifier per member as
// a site in a loop body has: the answers in order.
std::vector<std::string> run(const shape& s) {
    std::vector<any> instances = s.instances();
    std::vector<qx::var_id> sites;
    for (const std::string& m : s.members) sites.emplace_back(m);
    std::vector<std::string> answers;
    for (int round = 0; round < 2; ++round) {
        for (const any& o : instances)
            for (qx::var_id& site : sites) answers.push_back(read(o, site));
        if (s.between_rounds) s.between_rounds(instances);
    }
    return answers;
}

std::vector<shape> shapes() {
    return {
        {"two types, x in different slots",
         [] { return std::vector<any>{make("a", 1, {"x", "y"}, 0), make("b", 2, {"y", "x"}, 10),
                                      make("a", 1, {"x", "y"}, 20), make("b", 2, {"y", "x"}, 30)}; },
         {"x", "y"},
         {}},
        {"a parent member first, then the child's own",
         [] { return std::vector<any>{make("p", 3, {"a"}, 0), make("c", 4, {"a", "parent", "b"}, 10),
                                      make("p", 3, {"a"}, 20)}; },
         {"a", "b"},
         {}},
        {"a member added later to one instance only",
         [] { return std::vector<any>{make("a", 1, {"x", "y"}, 0), make("a", 1, {"x", "y"}, 10)}; },
         {"x", "y", "z"},
         [](std::vector<any>& v) { of(v[1]).scope->domain_add_var_local("z", num(99)); }},
        {"members removed and bound again in another order",
         [] { return std::vector<any>{make("a", 1, {"x", "y"}, 0), make("a", 1, {"x", "y"}, 10)}; },
         {"x", "y"},
         [](std::vector<any>& v) {
             domain_type& d = *of(v[0]).scope;
             d.clear();
             d.domain_add_var_local("y", num(50));
             d.domain_add_var_local("x", num(60));
         }},
        {"a deep copy, built parent first",
         [] {
             any original = make("a", 1, {"x", "y"}, 0);
             return std::vector<any>{original, qx::copy(original), make("b", 2, {"y", "x"}, 10)};
         },
         {"x", "y"},
         {}},
        {"a scope big enough for a map of its names",
         [] {
             std::vector<std::string> many;
             for (int i = 0; i < 20; ++i) many.push_back("m" + std::to_string(i));
             many.push_back("x");
             return std::vector<any>{make("big", 5, many, 0), make("a", 1, {"x"}, 100), make("big", 5, many, 200)};
         },
         {"x", "m3"},
         {}},
        {"instances replaced by new ones of other layouts",
         [] { return std::vector<any>{make("a", 1, {"x", "y"}, 0), make("b", 2, {"y", "x"}, 10)}; },
         {"x", "y"},
         [](std::vector<any>& v) {
             v[0] = make("b", 2, {"y", "x"}, 70);
             v[1] = make("c", 6, {"q", "y", "x"}, 80);
         }},
    };
}

TEST(MemberLayout, SitesReadWhatTheGeneralPathReads) {
    for (const shape& s : shapes()) {
        std::vector<std::string> general;
        {
            layouts_mode off(true);
            general = run(s);
        }
        layouts_mode on(false);
        EXPECT_EQ(run(s), general) << s.name;
    }
}

// The expected answers of two shapes, written out: both ways could share a fault.
TEST(MemberLayout, AnswersOfAddedAndRemovedMembers) {
    layouts_mode on(false);
    const std::vector<shape> all = shapes();
    EXPECT_EQ(run(all[2]), (std::vector<std::string>{
                               "1", "2", "Runtime Error: Struct \"a\" have no member called \"z\".",
                               "11", "12", "Runtime Error: Struct \"a\" have no member called \"z\".",
                               "1", "2", "Runtime Error: Struct \"a\" have no member called \"z\".",
                               "11", "12", "99"}));
    EXPECT_EQ(run(all[3]), (std::vector<std::string>{"1", "2", "11", "12", "60", "50", "11", "12"}));
}

// Instances built alike share one identity, and a site then reads each without
// a search: its cache stays what the first instance gave it.
TEST(MemberLayout, InstancesBuiltAlikeShareOneIdentity) {
    layouts_mode on(false);
    const any a = make("a", 1, {"x", "y"}, 0);
    const any b = make("a", 1, {"x", "y"}, 10);
    const any c = make("c", 2, {"y", "x"}, 20);
    qx::var_id y("y");
    EXPECT_EQ(read(a, y), "2");
    const qx::scope_identity cached = y.scope;
    EXPECT_TRUE(of(a).scope->shares_identity());
    EXPECT_EQ(read(b, y), "12");
    EXPECT_EQ(of(b).scope->identity(), of(a).scope->identity());
    EXPECT_EQ(y.scope, cached);
    EXPECT_EQ(read(c, y), "21");
    EXPECT_NE(of(c).scope->identity(), of(a).scope->identity());
}

// A layout lasts as long as the names: a new name, or emptying, gives the scope
// an identity of its own again, while values rebound in place keep it. Copies
// and moves always get identities of their own.
TEST(MemberLayout, ALayoutLastsAsLongAsTheNames) {
    layouts_mode on(false);
    domain_type d;
    d.domain_add_var_local("x", num(1));
    d.domain_add_var_local("y", num(2));
    const qx::scope_identity own = d.identity();
    EXPECT_FALSE(d.shares_identity());
    d.take_layout();
    ASSERT_TRUE(d.shares_identity());
    const qx::scope_identity layout = d.identity();
    EXPECT_NE(layout, own);

    domain_type copy(d);
    EXPECT_FALSE(copy.shares_identity());
    EXPECT_NE(copy.identity(), layout);
    copy.take_layout();
    EXPECT_EQ(copy.identity(), layout);
    domain_type moved(std::move(copy));
    EXPECT_FALSE(moved.shares_identity());
    EXPECT_FALSE(copy.shares_identity());
    EXPECT_NE(moved.identity(), layout);
    EXPECT_NE(copy.identity(), layout);
    moved.take_layout();
    domain_type assigned;
    assigned = std::move(moved);
    EXPECT_FALSE(assigned.shares_identity());
    EXPECT_NE(assigned.identity(), layout);

    d.domain_add_var_local("x", num(5));  // rebinding: same names
    EXPECT_EQ(d.identity(), layout);
    d.domain_add_var_local("z", num(3));
    EXPECT_FALSE(d.shares_identity());
    EXPECT_NE(d.identity(), layout);
    d.take_layout();
    EXPECT_TRUE(d.shares_identity());
    EXPECT_NE(d.identity(), layout);
    d.clear();
    EXPECT_FALSE(d.shares_identity());
    d.take_layout();  // no names: no layout
    EXPECT_FALSE(d.shares_identity());
}

// With layouts off (the switch for tests) no scope takes one: every site caches
// per instance, as before layouts.
TEST(MemberLayout, TheSwitchLeavesEveryInstanceToItsOwnCache) {
    layouts_mode off(true);
    const any a = make("a", 1, {"x"}, 0);
    const any b = make("a", 1, {"x"}, 10);
    qx::var_id x("x");
    EXPECT_EQ(read(a, x), "1");
    EXPECT_EQ(x.scope, of(a).scope->identity());
    EXPECT_EQ(read(b, x), "11");
    EXPECT_EQ(x.scope, of(b).scope->identity());
    EXPECT_FALSE(of(a).scope->shares_identity());
    EXPECT_FALSE(of(b).scope->shares_identity());
    EXPECT_NE(of(a).scope->identity(), of(b).scope->identity());
}

// Threads that ask for the layout of the same names get the same one (null
// values: nothing to allocate off the main thread).
TEST(MemberLayout, OneLayoutPerNamesAcrossThreads) {
    domain_type d;
    for (const char* n : {"t1", "t2", "t3"}) d.domain_add_var_local(n, any());
    std::vector<qx::scope_identity> seen(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] {
            domain_type mine;
            for (const char* n : {"t1", "t2", "t3"}) mine.domain_add_var_local(n, any());
            mine.take_layout();
            seen[i] = mine.identity();
        });
    for (std::thread& t : threads) t.join();
    d.take_layout();
    for (const qx::scope_identity s : seen) EXPECT_EQ(s, d.identity());
}

}  // namespace

}  // namespace member_layout_test
