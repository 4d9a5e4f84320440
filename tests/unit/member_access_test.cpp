// Member access on a hash map: a name that names no usable member of the map
// type's extension reads the entry of that key, and only such a name does. An
// error of a member itself (a stack overflow, exhausted memory, the debugger
// ending the run) is never taken for a missing member.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "quenscript/errors.h"
#include "quenscript/member_tables.h"
#include "quenscript/stack_guard.h"
#include "runtime/name_space.h"
#include "support/bare_context.h"
#include "support/small_stack.h"

namespace member_access_test {

namespace {

using qx::any;

// Members of the hash map type for one test. The library's own members are set
// aside meanwhile and put back in their order afterwards, so tests that run
// later in the same process still find them.
struct map_members {
    std::vector<std::pair<std::string, any>> library;

    map_members() {
        std::vector<std::pair<std::uint64_t, std::string>> by_slot;
        for (const auto& [name, slot] : scope().entries()) by_slot.emplace_back(slot, name);
        std::sort(by_slot.begin(), by_slot.end());
        for (const auto& [slot, name] : by_slot) library.emplace_back(name, scope().slot(slot));
        scope().clear();
        EXPECT_EQ(scope().size(), 0u);
    }
    ~map_members() {
        scope().clear();
        for (const auto& [name, value] : library) scope().domain_add_var_local(name, value);
    }
    map_members(const map_members&) = delete;
    map_members& operator=(const map_members&) = delete;

    static qx::domain_type& scope() { return *qx_impl::hash_map_ext->scope; }
    void add(const char* name, std::function<any(qx::args_type&)> fn, qx::callable::types kind) {
        scope().domain_add_var_local(name, any::make_protect<qx::callable>(qx::callable{std::move(fn), kind}));
    }
};

// A native recursion that the stack guard of a small stack ends before its own end.
int descend(int depth) {
    qx_impl::nest_guard guard;
    return depth == qx_test::too_deep_for_small_stack ? 0 : descend(depth + 1) + 1;
}

// The value's text, or what stopped it: the error's text, its kind for the two
// that carry none a script could make.
std::string outcome(qx_test::bare_context& c, const std::string& text) {
    try {
        qx::expr_tree tree;
        c.build(text, tree);
        return c.ctx->instance->parse_expr(tree.root).to_string();
    } catch (const qx::debugger_marker&) {
        return "debugger marker";
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& e) {
        return e.what();
    }
}

TEST(MemberAccess, MapEntriesStandInForMissingMembersOnly) {
    qx_test::bare_context c;
    map_members members;
    const auto property = qx::callable::property;
    members.add("deep", [](qx::args_type&) -> any { return any::make<qx::numeric>(descend(0)); }, property);
    members.add("huge", [](qx::args_type&) -> any { throw std::bad_alloc(); }, property);
    members.add("ended", [](qx::args_type&) -> any { throw qx::debugger_marker(qx::debugger_marker::interrupt); },
                property);
    members.add("size", [](qx::args_type&) { return any::make<qx::numeric>(7); }, property);
    members.add("helper", [](qx::args_type&) { return any(); }, qx::callable::regular_only);

    any m = any::make<qx::hash_map_type>();
    for (const char* key : {"key", "deep", "huge", "ended", "size", "helper"})
        m.val<qx::hash_map_type>().emplace(any::make<std::string>(key), any::make<std::string>("entry"));
    c.define("m", m);

    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"m.key", "entry"},           // no member of that name
        {"m.helper", "entry"},        // no member an object can use
        {"m.size", "7"},              // a member comes before the entry
        {"m.other", "Runtime Error: Key \"other\" does not exist."},
        {"m.deep", "Runtime Error: Stack overflow."},
        {"m.huge", "out of memory"},
        {"m.ended", "debugger marker"},
        {"m.deep := 1", "1"},         // a slot to bind is never a callable member
        {"m.deep", "Runtime Error: Stack overflow."},
        {"m[\"deep\"]", "1"},
    };
    qx_test::on_small_stack(
        [&] {
            for (const auto& k : cases) EXPECT_EQ(outcome(c, k.text), k.expected) << k.text;
        },
        qx_test::unwind_room);
}

}  // namespace

}  // namespace member_access_test
