// Cached lookup against uncached lookup: an identifier that keeps its cache over
// a sequence of scope changes must always give what a fresh search gives, the
// innermost binding; and parameters bound without a search bind as a search does.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quenscript/value.h"
#include "runtime/domain_manager.h"
#include "support/numbers.h"

namespace scope_lookup_test {

namespace {

using qx_test::num;
using qx::any;
using qx::domain_manager;
using qx::domain_type;
using qx::var_id;

// The value of x by a search that keeps nothing, or nullopt when x is undefined.
std::optional<std::int64_t> uncached(domain_manager& dm) {
    try {
        return dm.get_var(std::string_view("x")).const_val<qx::numeric>().value.i;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::int64_t> through(domain_manager& dm, var_id& id) {
    try {
        return dm.get_var(id).const_val<qx::numeric>().value.i;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The depth of the innermost scope of the active stack that binds x, if any.
std::optional<std::size_t> nearest_depth(domain_manager& dm) {
    auto& stack = dm.active();
    for (std::size_t d = 0; d < stack.size(); ++d)
        if (stack[stack.size() - 1 - d].contains("x")) return d;
    return std::nullopt;
}

// One identifier and kept slot per depth, as the name reads fixed at that depth
// keep their own: a read by the depth of the nearest binding, and one by each
// depth where the active stack has no scope (an empty guard scope stands there),
// gives what the search gives.
struct fixed_reads {
    var_id ids[qx::fixed_depth_limit] = {};
    std::uint32_t slots[qx::fixed_depth_limit] = {};
    fixed_reads() {
        for (var_id& id : ids) id = var_id("x");
    }
    std::optional<std::int64_t> at(domain_manager& dm, std::size_t depth) {
        try {
            return dm.get_fixed(ids[depth], depth, slots[depth]).const_val<qx::numeric>().value.i;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    void check(domain_manager& dm, const std::optional<std::int64_t>& expected, const std::string& where) {
        if (const auto d = nearest_depth(dm); d && *d < qx::fixed_depth_limit) {
            EXPECT_EQ(at(dm, *d), expected) << where << ", fixed at " << *d;
            EXPECT_EQ(at(dm, *d), expected) << where << ", fixed at " << *d << " again";
        }
        for (std::size_t d = dm.active().size(); d < qx::fixed_depth_limit; ++d)
            EXPECT_EQ(at(dm, d), expected) << where << ", fixed past the stack at " << d;
    }
};

struct shape {
    const char* name;
    // Steps, separated by spaces: + push a scope, - drop it, c empty the innermost,
    // dN define x = N in the innermost, iN the same through one kept identifier,
    // mK:N bind x = N in the scope K levels out, b bind many other names in the
    // innermost (a big scope), e / E start / end a fiber's stack of one scope,
    // r grow the stack past its reservation and back (relocating every scope),
    // a move a scope made before the first step, binding x = 100, into the innermost one,
    // o bind one other name in the innermost, fN bind x = N in the innermost under a
    // copy of its text that is not the kept one (as a module's copy of the core does).
    const char* steps;
};

const shape shapes[] = {
    {"inner binding after an outer hit", "d1 + + d2 - d3"},
    {"loop body shadows the global from its second pass", "d1 + d2 d3"},
    {"binding in a middle scope", "d1 + + + m1:5 m2:6 - m0:7"},
    {"drop back to the outer binding", "d1 + d2 - + - d4"},
    {"emptied scope", "d1 + d2 c d3 c"},
    {"undefined, then defined outside, then inside", "+ + m2:1 d2 -"},
    {"through a kept definition identifier", "i1 + i2 - i3 + c i4"},
    {"big scopes", "d1 b + b d2 b - + b"},
    {"relocation", "d1 + d2 r - r d3 r"},
    {"fiber stack first", "d1 e d2 + d3 - E d4"},
    {"fiber stack without the name", "+ d1 e + - E -"},
    {"outer hit in a middle scope, then nearer bindings", "+ d1 + + m1:2 m0:3 - - d4"},
    {"innermost scope taken over by one that binds the name", "d1 + + a"},
    {"a new innermost scope binding the name in the same slot", "+ d1 - + d2 - + b d3 - + d4"},
    {"the same slot holding another name", "d0 + d1 - + b d2 + b"},
    {"the global read from changing depths", "d1 + + - + + + m2:5 - - - - + m0:6 -"},
    {"a new call's parameter read from a block", "+ d1 + - - + d2 + - - + o d3 + - - + d4 + +"},
    {"a block binding the name over a new call's parameter", "+ d1 + - - + d2 + d3 - d4 + + m1:5"},
    {"a key with the text of another table", "+ d1 - + f2 + - - + f3 - d4 + f5"},
    {"relocation of a fiber's stack", "d1 e d2 + d3 r - r E d4"},
    {"bindings fifteen and sixteen scopes out", "+ d1 + + + + + + + + + + + + + + + d2 - d3 + + - - - - - - - - - - - - - - - - - d4"},
};

struct CachedLookup : ::testing::TestWithParam<shape> {};

TEST_P(CachedLookup, AlwaysGivesTheInnermostBinding) {
    qx::scope_slot slot;
    domain_manager dm{slot, 64};
    domain_manager::scope_stack fiber;
    var_id kept("x");
    var_id definer("x");
    int fillers = 0;
    const std::string foreign_x = "x";
    domain_type made_before;
    made_before.domain_add_var_local("x", num(100));
    fixed_reads fixed;
    std::string text = GetParam().steps;
    std::size_t at = 0;
    int step = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string op = text.substr(at, end - at);
        at = end + 1;
        switch (op[0]) {
        case '+': dm.add_domain(); break;
        case '-': dm.remove_domain(); break;
        case 'c': dm.clear_domain(); break;
        case 'd': dm.add_var_no_return("x", num(std::stoll(op.substr(1))), true); break;
        case 'i': dm.add_var_no_return(definer, num(std::stoll(op.substr(1))), true); break;
        case 'm': {
            const std::size_t colon = op.find(':');
            const std::size_t out = std::stoul(op.substr(1, colon - 1));
            auto& stack = dm.active();
            stack[stack.size() - 1 - out].domain_add_var_local("x", num(std::stoll(op.substr(colon + 1))));
            break;
        }
        case 'a': dm.innermost() = std::move(made_before); break;
        case 'o': dm.innermost().domain_add_var_local("other", num(-1)); break;
        case 'f': {
            const qx::kept_name name{&foreign_x, std::hash<std::string_view>{}(foreign_x)};
            const any value = num(std::stoll(op.substr(1)));
            dm.innermost().bind_new(&name, &value, 1);
            break;
        }
        case 'b':
            for (int i = 0; i < 20; ++i)
                dm.innermost().domain_add_var_local("filler" + std::to_string(fillers++), num(-1));
            break;
        case 'e':
            fiber.emplace_back();
            slot = &fiber;
            break;
        case 'E':
            slot = nullptr;
            domain_manager::drop_scopes(fiber);
            break;
        case 'r':
            for (int i = 0; i < 80; ++i) dm.add_domain();
            EXPECT_EQ(through(dm, kept), uncached(dm));
            for (int i = 0; i < 80; ++i) dm.remove_domain();
            break;
        default: FAIL() << "unknown step " << op;
        }
        ++step;
        var_id fresh("x");
        const auto expected = uncached(dm);
        EXPECT_EQ(through(dm, fresh), expected) << "after step " << step << " (" << op << ")";
        // Twice: the first may refresh the cache, the second must use it.
        EXPECT_EQ(through(dm, kept), expected) << "after step " << step << " (" << op << ")";
        EXPECT_EQ(through(dm, kept), expected) << "after step " << step << " (" << op << ")";
        fixed.check(dm, expected, "after step " + std::to_string(step) + " (" + op + ")");
    }
    slot = nullptr;
    domain_manager::drop_scopes(fiber);
}

INSTANTIATE_TEST_SUITE_P(Shapes, CachedLookup, ::testing::ValuesIn(shapes),
                         [](const ::testing::TestParamInfo<shape>& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// A parameter bound into a fresh call scope without a search shares the argument's
// record exactly as a definition by name does: same record, same marks and levels.
TEST(ParameterBinding, SharesTheRecordAsADefinitionDoes) {
    any temporary = num(1);
    temporary.content->is_rvalue = true;
    any shared = num(5);
    any linked = shared;
    any moved = num(6);
    any taken = std::move(moved);
    const std::vector<any> values = {num(0),     any::make_protect<qx::numeric>(2), any::make_constant<qx::numeric>(3),
                                     temporary,  any::make<std::string>("text"),    linked,
                                     any(),      moved,                             taken};
    domain_type general;
    domain_type direct;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string name = "p" + std::to_string(i);
        ASSERT_TRUE(general.add_var_optimal(name, values[i], false));
        const std::size_t hash = std::hash<std::string_view>{}(name);
        const qx::kept_name kept{qx::intern_name(name, hash), hash};
        direct.bind_new(&kept, &values[i], 1);
    }
    ASSERT_EQ(direct.size(), general.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string name = "p" + std::to_string(i);
        SCOPED_TRACE(name);
        EXPECT_EQ(direct.get_slot_id(name), general.get_slot_id(name));
        const any& a = direct.get_var(name);
        const any& b = general.get_var(name);
        EXPECT_EQ(a.content, values[i].content);
        EXPECT_EQ(b.content, values[i].content);
        if (a.content) {
            EXPECT_EQ(a.content->is_rvalue, values[i].content->is_rvalue);
            EXPECT_EQ(a.content->protect_level, values[i].content->protect_level);
        }
        var_id id(name);
        EXPECT_EQ(&direct.get_var(id), &a);
    }
    EXPECT_EQ(shared.content->refcount, 5);  // shared, linked, the table, general, direct
    // A bound name is refused as a definition by name refuses it.
    EXPECT_FALSE(direct.add_var_optimal("p0", num(9), false));
    EXPECT_FALSE(general.add_var_optimal("p0", num(9), false));
}

}  // namespace

namespace {

// A scope emptied after one call and bound again for the next binds as a fresh
// scope does, whether the parameters fit the room it kept or not; emptying it
// gives up every record it held and renews its identity.
TEST(ParameterBinding, AReusedScopeBindsAsAFreshOne) {
    for (const std::size_t n : {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(4), std::size_t(5),
                                std::size_t(17)}) {
        SCOPED_TRACE("parameters: " + std::to_string(n));
        std::vector<std::string> names;
        std::vector<qx::kept_name> keys;
        std::vector<any> first;
        std::vector<any> second;
        for (std::size_t i = 0; i < n; ++i) {
            names.push_back("q" + std::to_string(i));
            const std::size_t hash = std::hash<std::string_view>{}(names.back());
            keys.push_back({qx::intern_name(names.back(), hash), hash});
            first.push_back(num(std::int64_t(i)));
            second.push_back(num(std::int64_t(100 + i)));
        }
        domain_type reused;
        reused.bind_new(keys.data(), first.data(), n);
        const qx::scope_identity before = reused.identity();
        reused.clear();
        EXPECT_EQ(reused.size(), 0u);
        EXPECT_NE(reused.identity(), before);
        for (const any& v : first) EXPECT_EQ(v.content->refcount, 1);
        reused.bind_new(keys.data(), second.data(), n);

        domain_type general;
        for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(general.add_var_optimal(names[i], second[i], false));
        ASSERT_EQ(reused.size(), general.size());
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(reused.get_slot_id(names[i]), general.get_slot_id(names[i]));
            EXPECT_EQ(reused.get_var(names[i]).content, second[i].content);
            var_id id(names[i]);
            EXPECT_EQ(&reused.get_var(id), &reused.get_var(names[i]));
        }
        for (const any& v : second) EXPECT_EQ(v.content->refcount, 3);  // the vector, reused, general
        EXPECT_FALSE(reused.add_var_optimal(names[0], num(9), false));
    }
}

}  // namespace

}  // namespace scope_lookup_test
