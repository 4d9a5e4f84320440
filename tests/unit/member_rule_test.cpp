// Member access decides a value's rule (scope tag, namespace, type value,
// structure, hash map, or a type's extension) from the holder's type key. It must
// answer what the type tests answer, one kind after another: for values of this
// copy of the core, for values a module's copy made (other type_info objects,
// same names), and for a holder whose key is another kind's while its name is not.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "instance/extension.h"
#include "quenscript/value.h"
#include "runtime/eval/member_rule.h"
#include "runtime/name_space.h"
#include "runtime/structure.h"
#include "runtime/type.h"

namespace member_rule_test {

namespace {

using qx::member_rule;
using qx_impl::any;

// A holder of a type of its own whose key is forged to be another type's: two
// names sharing a key.
class forged_key_holder final : public any::baseHolder {
public:
    explicit forged_key_holder(std::uint64_t key) : key(key) {}
    const std::type_info& type() const noexcept override { return typeid(forged_key_holder); }
    std::uint64_t type_key() const noexcept override { return key; }
    baseHolder* duplicate() const override { return new forged_key_holder(key); }
    bool compare(const baseHolder* other) const override { return other == this; }
    std::int64_t to_integer() const override { return 0; }
    std::string to_string() const override { return "forged"; }
    std::uint64_t hash() const override { return key; }
    void detach() override {}
    void kill() noexcept override { delete this; }
    const std::shared_ptr<qx::name_space>& get_ext() const override { return ext; }
    const char* get_type_name() const noexcept override { return "forged"; }

private:
    std::uint64_t key;
    std::shared_ptr<qx::name_space> ext;
};

template <class T>
any forged_as() {
    return any(any::new_record(new forged_key_holder(any::holder<T>::key()), 0));
}

struct rule_case {
    const char* what;
    any value;
    member_rule rule;
};

std::vector<rule_case> cases() {
    const auto ns = std::make_shared<qx::name_space>();
    const auto module = std::make_shared<qx::extension>(std::string(QX_TEST_MODULE_DIR) + "/qx_test_module.qxe");
    const auto theirs = [&](const char* name) { return module->scope->get_var(std::string(name)); };
    qx::args_type none;
    const any counter_type = theirs("counter");
    return {
        {"null", any(), member_rule::extension},
        {"number", any::make<qx::numeric>(1), member_rule::extension},
        {"string", any::make<std::string>("s"), member_rule::extension},
        {"array", any::make<qx::array_type>(), member_rule::extension},
        {"list", any::make<qx::list_type>(), member_rule::extension},
        {"set", any::make<qx::hash_set_type>(), member_rule::extension},
        {"pair", any::make<qx::pair_type>(), member_rule::extension},
        {"callable", any::make<qx::callable>(), member_rule::extension},
        {"bound method", any::make<qx::object_method>(), member_rule::extension},
        {"pointer", any::make<qx::pointer>(), member_rule::extension},
        {"map", any::make<qx::hash_map_type>(), member_rule::hash_map},
        {"constant map", any::make_constant<qx::hash_map_type>(), member_rule::hash_map},
        {"local", any::make<qx::constant_values>(qx::constant_values::local), member_rule::scope_tag},
        {"global", any::make_constant<qx::constant_values>(qx::constant_values::global), member_rule::scope_tag},
        {"namespace", qx::make_namespace(ns), member_rule::name_space},
        {"type value", any::make_protect<qx::type_t>(qx::type_t{{}, ns, qx::type_id(typeid(int), 0)}),
         member_rule::type_value},
        {"structure",
         any::make<qx::structure>(qx::type_id(typeid(qx::structure), 3), "point", qx::domain_type()),
         member_rule::structure},
        // made by the module's copy of the core
        {"module's namespace", theirs("nested"), member_rule::name_space},
        {"module's type value", counter_type, member_rule::type_value},
        {"module's number", theirs("answer"), member_rule::extension},
        {"module's string", theirs("greeting").const_val<qx::callable>().func(none), member_rule::extension},
        {"module's own type", counter_type.const_val<qx::type_t>().constructor(), member_rule::extension},
        {"module's callable", theirs("add"), member_rule::extension},
        // a key that names a kind, on a type that is not of it
        {"map's key", forged_as<qx::hash_map_type>(), member_rule::extension},
        {"structure's key", forged_as<qx::structure>(), member_rule::extension},
        {"namespace's key", forged_as<std::shared_ptr<qx::name_space>>(), member_rule::extension},
        {"type value's key", forged_as<qx::type_t>(), member_rule::extension},
        {"scope tag's key", forged_as<qx::constant_values>(), member_rule::extension},
    };
}

TEST(MemberRule, TheKeyedDecisionIsTheTypeTests) {
    const std::vector<rule_case> table = cases();
    // Twice, in both orders: what a type test remembers of a failure never turns a later answer.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < table.size(); ++i) {
            const rule_case& c = table[round == 0 ? i : table.size() - 1 - i];
            EXPECT_EQ(qx::member_rule_by_tests(c.value), c.rule) << c.what;
            EXPECT_EQ(qx::member_rule_of(c.value), c.rule) << c.what << ", round " << round;
        }
    }
}

}  // namespace

}  // namespace member_rule_test
