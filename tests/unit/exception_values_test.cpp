// The exception and member visitor tables of the library: what they hold, the
// errors scripts get from them, and that no value a script can reach answers
// member access with the member visitor's operations.
#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <sstream>
#include <string>

#include "runtime/context.h"
#include "type_ext/create_context.h"
#include "instance/gc.h"
#include "instance/instance.h"
#include "quenscript/cni.h"
#include "quenscript/member_tables.h"
#include "quenscript/value.h"
#include "runtime/name_space.h"
#include "runtime/type.h"
#include "type_ext/path_info.h"
#include "type_ext/registry.h"

namespace exception_values_test {

namespace {

using namespace qx;
using ns_ptr = std::shared_ptr<name_space>;

// Fills the extension tables before the lookup, so a test can call this first, alone or in any
// order.
const any& entry(const ns_ptr& ns, std::string_view name) {
    qx_impl::init_extensions();
    return ns->scope->get_var(name);
}

// Copies the names into an ordered set, so a comparison ignores the order of the scope's entries
// and fails on an extra name as well as on a missing one.
std::set<std::string> names_of(const ns_ptr& ns) {
    qx_impl::init_extensions();
    std::set<std::string> names;
    for (const auto& e : ns->scope->entries()) names.insert(std::string(e.first));
    return names;
}

TEST(ExceptionTables, HoldTheirNamesWithTheirKinds) {
    EXPECT_EQ(names_of(qx_impl::except_ext), std::set<std::string>{"what"});
    EXPECT_EQ(names_of(qx_impl::member_visitor_ext), (std::set<std::string>{"get", "set"}));
    const struct {
        const ns_ptr& ns;
        const char* name;
        callable::types kind;
    } entries[] = {
        {qx_impl::except_ext, "what", callable::property},
        {qx_impl::member_visitor_ext, "get", callable::foldable},
        {qx_impl::member_visitor_ext, "set", callable::foldable},
        {qx_impl::runtime_ext, "exception", callable::plain},
    };
    // The first two tables are compared whole above; runtime_ext is only sampled here, through its
    // one entry.
    for (const auto& e : entries) {
        const any& v = entry(e.ns, e.name);
        EXPECT_EQ(v.content->protect_level, 1) << e.name;
        EXPECT_EQ(v.const_val<callable>().kind, e.kind) << e.name;
    }
}

TEST(ExceptionTables, MemberVisitorEntriesCallTheVisitor) {
    any stored;
    // Both lambdas hold stored by reference, so it has to outlive the visitor; declaring it first
    // ensures that.
    any visitor = any::make<qx_impl::member_visitor>(
        qx_impl::member_visitor{[&stored] { return stored; }, [&stored](const any& v) { stored = v; }});
    auto call = [](std::string_view name, args_type args) {
        return entry(qx_impl::member_visitor_ext, name).const_val<callable>().func(args);
    };
    // The order matters: set puts 3 into stored and itself answers null, then get reads that 3
    // back through the other lambda.
    EXPECT_EQ(call("set", {visitor, any::make<numeric>(3)}).to_string(), "null");
    EXPECT_EQ(call("get", {visitor}).to_string(), "3");
}

TEST(ExceptionTables, WhatReadsAConstantException) {
    args_type args{any::make_constant<lang_error>("kept")};
    EXPECT_EQ(entry(qx_impl::except_ext, "what").const_val<callable>().func(args).to_string(), "kept");
}

// The namespace that member access on v searches, or null when v has none.
const name_space* member_table(const any& v) {
    // Namespaces and types come first because their members are looked up in the namespace itself
    // or in the type's extension, not in the table of the holder. A type without an extension
    // gives null.
    if (v.is<ns_ptr>()) return v.const_val<ns_ptr>().get();
    if (v.is<type_t>()) return v.const_val<type_t>().extension.get();
    // Has to precede the access through content->data below, which needs a value to ask.
    if (!v.has_value()) return nullptr;
    try {
        return v.content->data->get_ext().get();
    } catch (const std::exception&) {
        // A holder that throws when asked for its table counts as having none.
        return nullptr;
    }
}

// Every namespace reachable from the scope through namespace and type values.
void collect_tables(const domain_type& scope, std::set<const name_space*>& seen) {
    for (const auto& entry : scope.entries()) {
        const any& v = scope.get_var(entry.first);
        // Other values are skipped, so the tables of their holders are not followed here; the test
        // below checks those with a list of sample values.
        if (!v.is<ns_ptr>() && !v.is<type_t>()) continue;
        const name_space* ns = member_table(v);
        // A namespace is entered only when its insertion is new, which ends the recursion when
        // namespaces refer to each other or are reachable by several paths.
        if (ns && seen.insert(ns).second) collect_tables(*ns->scope, seen);
    }
}

TEST(ExceptionTables, NoValueReachesTheMemberVisitorTable) {
    std::shared_ptr<context_type> ctx = create_context({});
    std::istringstream in(
        "var values = {1, 2.5, \"s\", 'c', true, null, {1}, new list, new hash_map, new hash_set, new pair, "
        "runtime.exception(\"x\"), range(2), [](x) -> x, system.out, system.in, context, new iostream.char_buff, "
        "runtime.exception, system.out.println, local}\n");
    ctx->instance->compile(in);
    ctx->instance->interpret();
    const name_space* visitor_table = qx_impl::member_visitor_ext.get();

    // Works on a copy of the script's array, so the host can append values of its own.
    args_type values(ctx->instance->scopes.get_var("values").const_val<array_type>().begin(),
                     ctx->instance->scopes.get_var("values").const_val<array_type>().end());
    // Adds three types the script text does not name, among them the visitor itself: even its own
    // holder must not answer with the visitor table.
    values.push_back(any::make<qx_impl::member_visitor>());
    values.push_back(any::make<std::tm>());
    values.push_back(any::make<qx_impl::path_qx_ext::path_info>());
    // Tables are compared by address, and a value without a table passes too.
    for (const any& v : values) EXPECT_NE(member_table(v), visitor_table) << v.type_name();

    std::set<const name_space*> reachable;
    collect_tables(ctx->instance->scopes.global(), reachable);
    // Guards the next check, which would pass trivially if the walk had found nothing; 10 is a
    // floor, not the exact count.
    EXPECT_GT(reachable.size(), 10u);
    EXPECT_FALSE(reachable.contains(visitor_table));
    collect_garbage(ctx);
}

// The first line of the error that ends the script.
std::string failure_of(const std::string& text) {
    // A new context for each script keeps their globals apart: two of the cases below both declare
    // e.
    std::shared_ptr<context_type> ctx = create_context({});
    // Stays as the result when the script ends normally, so a misuse that is accepted shows up as
    // a text mismatch.
    std::string out = "no error";
    try {
        std::istringstream in(text);
        ctx->instance->compile(in);
        ctx->instance->interpret();
    } catch (const std::exception& e) {
        out = e.what();
        // Without a line break find gives npos and the whole text is kept; "a\nb" becomes "a".
        out = out.substr(0, out.find('\n'));
    }
    collect_garbage(ctx);
    return out;
}

TEST(ExceptionTables, MisuseFailsClearly) {
    const struct {
        const char* script;
        const char* failure;
    } cases[] = {
        {"var m = exception.what(5)\n",
         "File \"<Unknown>\", line 1: Runtime Error: Invalid Argument. At 1. Expected qx::lang_error, provided qx::numeric"},
        {"var e = runtime.exception()\n",
         "File \"<Unknown>\", line 1: Runtime Error: Wrong size of the arguments. Expected 1, provided 0"},
        {"var e = runtime.exception(\"a\")\ne.what := \"b\"\n",
         "File \"<Unknown>\", line 2: Runtime Error: Can not visit member function as lvalue."},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of(c.script), c.failure) << c.script;
}

}  // namespace

}  // namespace exception_values_test
