// Type tests through the holder's type key and its memory of the last failed
// test: they give what the name compare gives, for every pair of built-in
// types, for a type_info of another deliverable (same name, other object) and
// when two names share a key.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <typeinfo>
#include <utility>
#include <vector>

#include "instance/extension.h"
#include "quenscript/builtin_rules.h"
#include "quenscript/value.h"
#include "runtime/domain.h"
#include "runtime/name_space.h"
#include "runtime/structure.h"
#include "runtime/type.h"

namespace type_key_test {

namespace {

using qx::numeric;
using qx_impl::any;
using qx_impl::same_keyed_type;
using qx_impl::same_type;
using qx_impl::type_key_of;

template <class T>
using holder_t = any::holder<T>;

// The built-in types under test; void stands for the null value.
using types = std::tuple<void, numeric, bool, std::string, qx::array_type, qx::callable, qx::object_method,
                         qx::pointer, qx::structure>;
constexpr std::size_t type_count = std::tuple_size_v<types>;

// One value per entry of types, in the same order.
std::vector<any> sample_values() {
    return {any(),
            any::make<numeric>(7),
            any::make<bool>(true),
            any::make<std::string>("qx"),
            any::make<qx::array_type>(),
            any::make<qx::callable>(),
            any::make<qx::object_method>(),
            any::make<qx::pointer>(),
            any::make<qx::structure>(qx::type_id(typeid(qx::structure), 3), "point", qx::domain_type())};
}

// What the name compare alone answers for v and T.
template <class T>
bool by_names(const any& v) {
    if constexpr (std::is_void_v<T>)
        return !v.has_value();
    else
        return v.has_value() && same_type(typeid(*v.content->data), typeid(holder_t<T>));
}

TEST(TypeKey, IsAgreesWithTheNameCompareOnEveryBuiltInPair) {
    const std::vector<any> values = sample_values();
    ASSERT_EQ(values.size(), type_count);
    for (std::size_t i = 0; i < type_count; ++i) {
        const any& v = values[i];
        [&]<std::size_t... J>(std::index_sequence<J...>) {
            (
                [&] {
                    using T = std::tuple_element_t<J, types>;
                    EXPECT_EQ(v.is<T>(), i == J) << "value " << i << ", type " << J;
                    EXPECT_EQ(v.is<T>(), by_names<T>(v)) << "value " << i << ", type " << J;
                }(),
                ...);
        }(std::make_index_sequence<type_count>{});
        // Values of different types are never equal; a value equals itself.
        for (std::size_t j = 0; j < type_count; ++j) {
            if (i != j) {
                EXPECT_FALSE(v == values[j]) << i << " == " << j;
            }
        }
        if (v.has_value()) {
            EXPECT_TRUE(v == v) << i;
        }
    }
}

TEST(TypeKey, KeysComeFromTheNamesAndTellTheBuiltInTypesApart) {
    static_assert(sizeof(holder_t<bool>) == 16, "the key lives in the vtable, not in the holder");
    const std::vector<any> values = sample_values();
    for (std::size_t i = 1; i < type_count; ++i) {
        const any::baseHolder* h = values[i].content->data;
        EXPECT_EQ(h->type_key(), type_key_of(typeid(*h))) << i;
        // Distinct keys: a failing test between these never reads the names.
        for (std::size_t j = 1; j < i; ++j) EXPECT_NE(h->type_key(), values[j].content->data->type_key()) << i << j;
    }
    EXPECT_EQ(holder_t<numeric>::key(), type_key_of(typeid(holder_t<numeric>)));
}

// A type_info object of its own under a given name, as another deliverable has.
struct other_info : std::type_info {
    explicit other_info(const char* name) : std::type_info(name) {}
};

TEST(TypeKey, TheKeyedCompareIsTheNameCompare) {
    const std::type_info& num = typeid(holder_t<numeric>);
    const std::type_info& str = typeid(holder_t<std::string>);
    const other_info num_there(num.name());
    const std::string local_name = std::string("*") + num.name();  // a name marked local to its unit
    const other_info num_local(local_name.c_str());
    const std::uint64_t shared = 42;
    const struct {
        const char* what;
        const std::type_info& a;
        std::uint64_t a_key;
        const std::type_info& b;
        std::uint64_t b_key;
        bool same;
    } cases[] = {
        {"one object", num, type_key_of(num), num, type_key_of(num), true},
        {"other types", num, type_key_of(num), str, type_key_of(str), false},
        {"other deliverable", num_there, type_key_of(num_there), num, type_key_of(num), true},
        {"marked local", num_local, type_key_of(num_local), num, type_key_of(num), true},
        {"forced collision", num, shared, str, shared, false},
        {"collision, other deliverable", num_there, shared, str, shared, false},
        {"equal keys, same name", num_there, shared, num, shared, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(same_keyed_type(c.a, c.a_key, c.b, c.b_key), c.same) << c.what;
        EXPECT_EQ(same_type(c.a, c.b), c.same) << c.what;
    }
    EXPECT_NE(&num_there, &num);
    EXPECT_EQ(type_key_of(num_there), type_key_of(num));
}

// The test module has its own copy of the core: its holders have their own
// type_info objects and the same names.
TEST(TypeKey, HoldersOfAModuleAreTheHostsTypes) {
    const auto module = std::make_shared<qx::extension>(std::string(QX_TEST_MODULE_DIR) + "/qx_test_module.qxe");
    qx::args_type none;
    const any greeting = module->scope->get_var(std::string("greeting")).const_val<qx::callable>().func(none);
    const any answer = module->scope->get_var(std::string("answer"));
    const struct {
        const any& theirs;
        any ours;
    } cases[] = {{greeting, any::make<std::string>("Hello, host")}, {answer, any::make<numeric>(42)}};
    for (const auto& c : cases) {
        const any::baseHolder* h = c.theirs.content->data;
        EXPECT_NE(&typeid(*h), &typeid(*c.ours.content->data)) << c.ours.to_string();
        EXPECT_EQ(h->type_key(), c.ours.content->data->type_key()) << c.ours.to_string();
        EXPECT_TRUE(c.theirs == c.ours) << c.ours.to_string();
        EXPECT_TRUE(c.ours == c.theirs) << c.ours.to_string();
    }
    // Twice: a failed test is remembered, and must never turn a later one.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(greeting.is<numeric>()) << round;
        EXPECT_TRUE(answer.is<numeric>()) << round;
        EXPECT_FALSE(answer.is<std::string>()) << round;
        EXPECT_TRUE(greeting.is<std::string>()) << round;
        EXPECT_TRUE(cases[1].ours.is<numeric>()) << round;
    }
    EXPECT_FALSE(greeting == answer);
}

}  // namespace

}  // namespace type_key_test
