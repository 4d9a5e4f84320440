// A call's scope that holds its parameters, then the names its body defined,
// under the layout of them all: the call's end keeps the parameters' names
// for the next call at its place, drops the defined ones, releases every
// value once the scope is off the stack, and a later push sees nothing else.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "lexer/name_table.h"
#include "quenscript/value.h"
#include "runtime/domain_manager.h"
#include "runtime/layout.h"
#include "support/numbers.h"

namespace var_slots_test {

namespace {

using qx::any;
using qx::domain_manager;
using qx::domain_type;
using qx::kept_name;
using qx::scope_identity;
using qx::scope_key;
using qx_test::int_of;
using qx_test::num;

kept_name kept(const std::string& s) {
    const std::size_t h = std::hash<std::string_view>{}(s);
    return {qx::intern_name(s, h), h};
}

// The layout of names[0..n).
scope_identity layout(const std::vector<kept_name>& names, std::size_t n) {
    std::vector<scope_key> keys;
    for (std::size_t i = 0; i < n; ++i) keys.push_back({names[i].hash, i, names[i].text});
    return qx::layout_of(keys.data(), n);
}

struct chain_case {
    const char* name;
    std::size_t params;
    std::size_t defined;
};

const chain_case cases[] = {
    {"one_param_one_var", 1, 1},
    {"one_param_three_vars", 1, 3},
    {"six_params_two_vars", 6, 2},
    {"two_params_fourteen_vars", 2, 14},
};

struct VarSlots : ::testing::TestWithParam<chain_case> {
    qx::scope_slot slot;
    domain_manager dm{slot, 64};
};

TEST_P(VarSlots, CallEndKeepsOnlyTheParameters) {
    const chain_case& c = GetParam();
    std::vector<kept_name> names;
    for (std::size_t i = 0; i < c.params + c.defined; ++i) names.push_back(kept("vs_" + std::to_string(i)));
    std::vector<scope_identity> chain;
    for (std::size_t i = c.params; i <= c.params + c.defined; ++i) chain.push_back(layout(names, i));
    const scope_identity l0 = chain[0];
    const std::size_t depth = dm.active().size();
    std::vector<any> seen;
    for (int call = 0; call < 3; ++call) {
        domain_type& d = dm.active().emplace_back_keeping();
        std::vector<any> args;
        for (std::size_t i = 0; i < c.params; ++i) args.push_back(num(call * 100 + int(i)));
        if (call == 0) {
            EXPECT_FALSE(d.has_kept_names());
            d.bind_new_taking(names.data(), args.data(), c.params, l0);
        } else {
            // The last call's parameters, their slots empty, the defined names gone.
            ASSERT_EQ(d.identity(), l0) << "call " << call;
            ASSERT_EQ(d.size(), c.params);
            for (std::size_t i = 0; i < c.params; ++i) EXPECT_EQ(d.slot(i).content, nullptr);
            for (std::size_t i = c.params; i < names.size(); ++i) EXPECT_FALSE(d.contains(*names[i].text));
            d.rebind_taking(args.data(), c.params);
        }
        for (std::size_t j = 0; j < c.defined; ++j) {
            const kept_name& k = names[c.params + j];
            seen.push_back(num(call * 1000 + int(j)));
            d.push_layout_name(k.text, k.hash, any(seen.back()), chain[j + 1]);
            EXPECT_EQ(d.identity(), chain[j + 1]);
            EXPECT_EQ(int_of(d.get_var(*k.text)), call * 1000 + int(j));
        }
        for (const any& v : seen) EXPECT_EQ(v.content->refcount, 2);
        ASSERT_TRUE(dm.pop_call_scope(depth, l0, c.params));
        EXPECT_EQ(dm.active().size(), depth);
        // Released once the scope is off the stack.
        for (const any& v : seen) EXPECT_EQ(v.content->refcount, 1);
        seen.clear();
    }
    // Any other push at that place sees an empty scope of its own.
    domain_type& other = dm.active().emplace_back();
    EXPECT_EQ(other.size(), 0u);
    EXPECT_FALSE(other.has_kept_names());
    EXPECT_NE(other.identity(), l0);
    dm.active().pop_back();
}

INSTANTIATE_TEST_SUITE_P(Chains, VarSlots, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace var_slots_test
