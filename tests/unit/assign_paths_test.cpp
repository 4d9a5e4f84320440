// Assignment takes shortcuts for numbers, booleans and strings. Each shortcut
// must leave exactly what the general path leaves: every pair of left and right
// values below, in every state a record can be in, runs both ways on fresh
// copies and the outcomes are compared field by field.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "quenscript/value.h"
#include "runtime/runtime.h"

namespace assign_paths_test {

namespace {

using qx::numeric;
using qx::runtime_type;
using qx_impl::any;

// One value of each kind a variable may hold.
struct kind {
    const char* name;
    std::function<any()> make;
};

const std::vector<kind>& kinds() {
    static const std::vector<kind> list = {
        {"integer", [] { return any::make<numeric>(std::int64_t{7}); }},
        // A small integer or boolean that a write gave a holder of its own.
        {"private integer", [] {
             any v = any::make<numeric>(std::int64_t{7});
             v.val<numeric>() = numeric(std::int64_t{7});
             return v;
         }},
        {"large integer", [] { return any::make<numeric>(std::int64_t{1} << 40); }},
        // The last integer with a shared holder: a sum leaves the shared range.
        {"edge integer", [] { return any::make<numeric>(std::int64_t{1023}); }},
        {"float", [] { return any::make<numeric>(2.5L); }},
        {"boolean", [] { return any::make<bool>(true); }},
        {"private boolean", [] {
             any v = any::make<bool>(false);
             v.val<bool>() = true;
             return v;
         }},
        {"string", [] { return any::make<std::string>("abc"); }},
        {"char", [] { return any::make<char>('z'); }},
        {"array", [] { return any::make<qx::array_type>(qx::array_type{any::make<numeric>(std::int64_t{1})}); }},
        {"null pointer", [] { return any::make<qx::pointer>(); }},
        {"null value", [] { return any(); }},
    };
    return list;
}

// What a record may be besides plain: the states the evaluator hands over.
struct state {
    const char* name;
    void (*apply)(any& v, any& alias);
};

const state states[] = {
    {"plain", [](any&, any&) {}},
    {"linked", [](any& v, any& alias) { alias = v; }},  // a second variable shares the record
    {"moved", [](any& v, any&) { qx::move(v); }},
    {"protected", [](any& v, any&) {
         if (v.content) v.protect();
     }},
    {"constant", [](any& v, any&) {
         if (v.content) v.constant();
     }},
    {"moved constant", [](any& v, any&) {  // move(5) on a literal
         if (v.content) v.constant();
         qx::move(v);
     }},
};

std::string record(const any& v) {
    if (!v.content) return "none";
    std::ostringstream os;
    os << v.to_string() << "/mark " << v.content->is_rvalue << "/level " << v.content->protect_level;
    return os.str();
}

// Everything the two paths could disagree on.
std::string outcome(const std::function<any(any, const any&)>& op, const kind& lk, const state& ls, const kind& rk,
                    const state& rs) {
    any l = lk.make(), l_alias, r = rk.make(), r_alias;
    // Records of the same values that no operand shares: booleans and small
    // integers share their holders with them, and they must not see any write.
    const any l_other = lk.make(), r_other = rk.make();
    ls.apply(l, l_alias);
    rs.apply(r, r_alias);
    std::ostringstream os;
    try {
        any result = op(l, r);
        os << "result " << record(result) << (result.content && result.content == l.content ? " is left" : "")
           << (result.content && result.content == r.content ? " is right" : "");
    } catch (const std::exception& e) {
        os << "error " << e.what();
    }
    os << "; left " << record(l) << "; left alias " << record(l_alias) << "; right " << record(r) << "; right alias "
       << record(r_alias) << (l.content && l.content == r.content ? "; shared" : "") << "; others "
       << record(l_other) << ", " << record(r_other) << "; new " << record(lk.make()) << ", " << record(rk.make());
    return os.str();
}

void compare_paths(const char* what, const std::function<any(any, const any&)>& shortcut,
                   const std::function<any(any, const any&)>& general) {
    for (const kind& lk : kinds())
        for (const state& ls : states)
            for (const kind& rk : kinds())
                for (const state& rs : states)
                    EXPECT_EQ(outcome(shortcut, lk, ls, rk, rs), outcome(general, lk, ls, rk, rs))
                        << what << ": " << ls.name << " " << lk.name << " <- " << rs.name << " " << rk.name;
}

TEST(AssignPaths, AssignmentShortcutsAgreeWithCopyAndSwap) {
    compare_paths("=", runtime_type::parse_asi, runtime_type::assign_general);
}

TEST(AssignPaths, CompoundShortcutsAgreeWithComputeAndStore) {
    compare_paths("+=", runtime_type::parse_addasi,
                  [](any l, const any& r) { return runtime_type::store_result(l, runtime_type::parse_add(l, r)); });
    compare_paths("-=", runtime_type::parse_subasi,
                  [](any l, const any& r) { return runtime_type::store_result(l, runtime_type::parse_sub(l, r)); });
    compare_paths("*=", runtime_type::parse_mulasi,
                  [](any l, const any& r) { return runtime_type::store_result(l, runtime_type::parse_mul(l, r)); });
}

// The two faults the table guards against, spelled out.
TEST(AssignPaths, MovedRightValues) {
    // a = move(b): b's record is adopted and takes a's old number away; b is
    // no temporary afterwards, so a copy of b is a copy.
    any a = any::make<numeric>(std::int64_t{1});
    any b = any::make<numeric>(std::int64_t{2});
    runtime_type::parse_asi(a, qx::move(b));
    EXPECT_EQ(a.to_string(), "2");
    EXPECT_EQ(b.to_string(), "1");
    EXPECT_FALSE(b.content->is_rvalue);
    any c = qx::copy(b);
    EXPECT_NE(c.content, b.content);

    // x = move(5) on a literal constant is refused, as for any constant.
    any five = any::make_constant<numeric>(std::int64_t{5});
    any x = any::make<numeric>(std::int64_t{0});
    EXPECT_THROW(runtime_type::parse_asi(x, qx::move(five)), qv::error);
    EXPECT_EQ(x.to_string(), "0");
}

}  // namespace

}  // namespace assign_paths_test
