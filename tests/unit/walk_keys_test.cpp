// A walk over a hash map or set hands out the stored keys themselves: every
// write through one is refused, so no entry is left where its key no longer
// leads; values, copies of keys and a key's own members stay writable. Each
// case runs compiled and by the tree walk, and reports the error that ended
// it (or "ran"), the container c and the result r.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "instance/gc.h"
#include "instance/instance.h"
#include "quenscript/value.h"
#include "runtime/context.h"
#include "statement/compiled/forms.h"
#include "type_ext/create_context.h"

namespace walk_keys_test {

namespace {

using namespace qx;

std::string outcome(const std::string& text, bool tree_walk) {
    compiled::force_tree_walk(tree_walk);
    std::shared_ptr<context_type> ctx = create_context({});
    std::ostringstream os;
    try {
        std::istringstream in(text);
        ctx->instance->compile(in);
        ctx->instance->interpret();
        os << "ran";
    } catch (const std::exception& e) {
        const std::string what = e.what();
        os << what.substr(0, what.find('\n'));
    }
    compiled::force_tree_walk(false);
    domain_manager& scopes = ctx->instance->scopes;
    os << " | " << scopes.get_var("c").to_string() << " | " << scopes.get_var("r").to_string();
    collect_garbage(ctx);
    return os.str();
}

#define TEXT_MAP "var r = null\nvar c = new hash_map\nc[\"a\"] = 1\n"
#define NUMBER_MAP "var r = null\nvar c = new hash_map\nc[2] = 1\n"
#define NUMBER_SET "var r = null\nvar c = new hash_set\nc.insert(1)\n"
#define TEXT_SET "var r = null\nvar c = new hash_set\nc.insert(\"t\")\n"
#define SPACE_MAP \
    "namespace geo\n var unit = 1\n function area(x)\n  return x * x\n end\nend\n" \
    "var r = null\nvar c = new hash_map\nc[geo] = 1\n"

const char* const map_a = "qx::hash_map => {a : 1}";
const char* const map_2 = "qx::hash_map => {2 : 1}";
const char* const set_1 = "qx::hash_set => {1}";
const char* const set_t = "qx::hash_set => {t}";
const char* const assigned = "Rondo Error:E000J";  // "=" or "+=" into a protected record
const char* const changed = "Rondo Error:E000K";   // an in-place change of a constant

struct walk_case {
    const char* name;
    const char* script;
    std::string outcome;
};

// The error at the line of the write, and c as it was before the loop.
std::string refused(int line, const char* error, const char* container) {
    return "File \"<Unknown>\", line " + std::to_string(line) + ": " + error + " | " + container + " | null";
}

const walk_case cases[] = {
    // Writes through a stored key: refused, the container as it was.
    {"map_text_key_added", TEXT_MAP "foreach p in c\n p.key += \"y\"\nend\n", refused(5, assigned, map_a)},
    {"map_text_key_assigned", TEXT_MAP "foreach p in c\n p.key = \"b\"\nend\n", refused(5, assigned, map_a)},
    {"map_text_key_appended", TEXT_MAP "foreach p in c\n p.key.append(\"y\")\nend\n", refused(5, changed, map_a)},
    {"map_key_linked", TEXT_MAP "foreach p in c\n link k = p.key\n k += \"y\"\nend\n", refused(6, assigned, map_a)},
    {"map_key_through_parameter",
     TEXT_MAP "function grow(x)\n x += \"y\"\nend\nforeach p in c\n grow(p.key)\nend\n", refused(5, assigned, map_a)},
    {"map_number_key_added", NUMBER_MAP "foreach p in c\n p.key += 1\nend\n", refused(5, assigned, map_2)},
    {"map_number_key_stepped", NUMBER_MAP "foreach p in c\n p.key++\nend\n", refused(5, changed, map_2)},
    {"map_number_key_stepped_before", NUMBER_MAP "foreach p in c\n ++p.key\nend\n", refused(5, changed, map_2)},
    {"map_space_key_replaced", SPACE_MAP "foreach p in c\n p.key = 5\nend\n",
     refused(11, assigned, "qx::hash_map => {[qx::namespace] : 1}")},
    {"set_number_added", NUMBER_SET "foreach e in c\n e += 10\nend\n", refused(5, assigned, set_1)},
    {"set_number_assigned", NUMBER_SET "foreach e in c\n e = 5\nend\n", refused(5, assigned, set_1)},
    {"set_number_stepped", NUMBER_SET "foreach e in c\n e++\nend\n", refused(5, changed, set_1)},
    {"set_text_appended", TEXT_SET "foreach e in c\n e.append(\"y\")\nend\n", refused(5, changed, set_t)},
    {"set_text_added", TEXT_SET "foreach e in c\n e += \"y\"\nend\n", refused(5, assigned, set_t)},
    // A copy of a set shares its elements: a walk over the copy guards them too.
    {"set_copy_walked", NUMBER_SET "var t = c\nt.insert(2)\nforeach e in t\n e += 10\nend\n",
     refused(7, assigned, set_1)},
    // What stays writable: the values, copies of the keys, a key's own members.
    {"map_value_stepped", TEXT_MAP "foreach p in c\n p.value += 1\n p.value++\nend\nr = c.at(\"a\")\n",
     "ran | qx::hash_map => {a : 3} | 3"},
    {"map_key_copied",
     TEXT_MAP "foreach p in c\n var k = p.key\n k += \"y\"\n k.append(\"z\")\n r = k + p.key + c.exist(\"a\")\nend\n",
     "ran | qx::hash_map => {a : 1} | ayzatrue"},
    {"map_number_key_copied", NUMBER_MAP "foreach p in c\n var k = p.key\n k++\n r = k * 10 + p.key\nend\n",
     "ran | qx::hash_map => {2 : 1} | 32"},
    {"set_element_copied", NUMBER_SET "foreach e in c\n var x = e\n x += 10\n r = x + e\nend\n",
     "ran | qx::hash_set => {1} | 12"},
    {"map_used_after_walk",
     TEXT_MAP "foreach p in c do r = p.key\nc[\"a\"] += 1\nc.insert(\"a\", c.at(\"a\") + 5)\nvar ks = c.keys()\n"
              "ks[0] += \"y\"\nr = ks[0] + c.at(\"a\") + c.exist(\"a\") + c.exist(\"ay\")\n",
     "ran | qx::hash_map => {a : 7} | ay7truefalse"},
    {"map_space_key_members", SPACE_MAP "foreach p in c\n p.key.unit = 5\n p.key.unit += 1\n r = p.key.area(3)\nend\n"
                              "r = to_string(r) + geo.unit + c.exist(geo)\n",
     "ran | qx::hash_map => {[qx::namespace] : 1} | 96true"},
};

class walk_keys : public ::testing::TestWithParam<walk_case> {};

TEST_P(walk_keys, compiled) { EXPECT_EQ(outcome(GetParam().script, false), GetParam().outcome); }
TEST_P(walk_keys, tree_walk) { EXPECT_EQ(outcome(GetParam().script, true), GetParam().outcome); }

INSTANTIATE_TEST_SUITE_P(writes, walk_keys, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<walk_case>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace walk_keys_test
