// Blocks, conditionals, switch, try, loops, functions, structures and namespaces,
// compiled and run from text in a fresh context. Each case gives the text of the
// variable r after the run, or the first line of the error that ended it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "runtime/context.h"
#include "type_ext/create_context.h"
#include "instance/gc.h"
#include "instance/instance.h"
#include "quenscript/value.h"
#include "statement/statement.h"

namespace control_flow_test {

namespace {

using namespace qx;

// Drives eight tables of short scripts through one parameterized test and compares the resulting
// text with what each row expects. outcome_of compiles and runs a row in a context of its own,
// turns a result or an error into one string, and checks that no scope was left open. A second
// path, dump_of, stops after compiling and prints the statements, so it shows what the compiler
// kept or dropped without running anything. Both paths end with collect_garbage, which must come
// after the last use of the context's scopes and statements.
struct script_case {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique within its table.
    const char* name;
    const char* script;
    // Compared as a whole string, so a number and the same number in a string look alike here. An
    // error is told from a value by its text alone.
    const char* outcome;
};

// A program with two helpers: error(text) makes a script exception value, and
// the global m holds a hash map of three entries.
std::string outcome_of(const std::string& text) {
    // A new context for each script, so a variable such as r or f defined by one row cannot clash
    // with the next row's.
    std::shared_ptr<context_type> ctx = create_context({});
    std::string out;
    // Tells a compile error from a run error after the try block, where the exception itself is
    // gone.
    bool compiled = false;
    try {
        domain_manager& scopes = ctx->instance->scopes;
        // Scripts need this helper because throw refuses plain values: the row that throws 5 ends
        // with "Throwing unsupported exception", while throw error("boom") reaches its catch.
        scopes.add_var_no_return("error", any::make_protect<callable>(callable{
                                              [](args_type& a) { return any::make<lang_error>(a.at(0).to_string()); },
                                              callable::plain}));
        // Maps 1 to 10, 2 to 20 and 3 to 30. The foreach rows count passes over it and expect 3,
        // so changing the number of entries changes their outcomes.
        any m = any::make<hash_map_type>();
        for (int i = 1; i <= 3; ++i) m.val<hash_map_type>().emplace(any::make<numeric>(i), any::make<numeric>(i * 10));
        scopes.add_var_no_return("m", m);
        std::istringstream in(text);
        ctx->instance->compile(in);
        // Set between the two calls on purpose: an error thrown by interpret still gets the scope
        // check below, one thrown by compile does not.
        compiled = true;
        ctx->instance->interpret();
        // Reached only when the run ended without an error, so a script that expects an error need
        // not define r.
        out = scopes.get_var("r").to_string();
    } catch (const std::exception& e) {
        out = e.what();
        // Later lines of the message are cut off. Without a newline, find gives npos and substr
        // keeps the whole text.
        out = out.substr(0, out.find('\n'));
    }
    // A failed compile leaves the scopes of the blocks it was in; a run leaves none.
    if (compiled) {
        // The one scope left is the global one. This also covers runs that ended in an error, so
        // blocks, calls and namespaces must close their scopes while an exception passes through.
        // EXPECT rather than ASSERT, because a function returning a string cannot use ASSERT and
        // the context still has to be released.
        EXPECT_EQ(ctx->instance->scopes.active().size(), 1u) << "scopes left behind";
    }
    // Placed after the try block so that it runs for a result and for an error alike. The text in
    // out is a copy and outlives the context.
    collect_garbage(ctx);
    return out;
}

#define AT(line) "File \"<Unknown>\", line " #line ": "

const script_case blocks[] = {
    {"block_scope_ends", "var r = 1\nblock\n var r = 2\n r = 3\nend\n", "1"},
    {"if_true", "var r = 0\nvar c = 2\nif c > 1\n r = 1\nend\n", "1"},
    {"if_false_defines_nothing", "var r = 0\nvar c = false\nif c\n var q = 1\nend\nr = q\n",
     AT(6) "Runtime Error: Use of undefined variable \"q\"."},
    {"if_else_then", "var c = 2\nvar r = 0\nif c > 1\n r = 1\nelse\n r = 2\nend\n", "1"},
    {"if_else_else", "var c = 0\nvar r = 0\nif c > 1\n r = 1\nelse\n r = 2\nend\n", "2"},
    {"else_parts_share_a_fresh_scope", "var c = false\nvar r = 0\nif c\n var x = 1\nelse\n var x = 2\n r = x\nend\n", "2"},
    {"constant_if_else", "var r = 0\nif false\n r = 1\nelse\n r = 2\nend\n", "2"},
    {"nested_else_belongs_to_inner", "var r = 0\nif true\n if false\n  r = 1\n else\n  r = 2\n end\nend\n", "2"},
    {"no_truthiness", "var c = 1\nif c\nend\n", AT(2) "Rondo Error:E0006"},
    {"constant_condition_not_boolean", "var r = 0\nif 1\nend\n", AT(2) "Rondo Error:E0006"},
    {"multi_else", "var r = 0\nif r == 0\nelse\nelse\nend\n", AT(2) "Compile Error: Multi Else Grammar."},
    {"else_at_top_level", "var r = 1\nelse\n", AT(2) "Compile Error: Do not allowed standalone else statement."},
    {"else_in_a_loop", "var r = 1\nwhile r < 0\nelse\nend\n",
     AT(3) "Compile Error: Do not allowed standalone else statement."},
    {"error_in_nested_block_positioned_once", "var r = 0\nblock\n if true\n  while true\n   r = nothing\n  end\n end\nend\n",
     AT(5) "Runtime Error: Use of undefined variable \"nothing\"."},
};

// A break inside a case goes through the switch to the loop around it: r counts 1, 2, 3, then case
// 3 ends the loop with r at 3. Duplicate cases are refused at the second one's line. The error for
// a non-constant tag carries no "Compile Error" prefix.
const script_case switches[] = {
    {"selects_one_case",
     "var r = 0\nvar v = 2\nswitch v\ncase 1\n r = 10\nend\ncase 2\n r = 20\nend\ndefault\n r = 30\nend\nend\n", "20"},
    {"default", "var r = 0\nswitch 5\ncase 1\n r = 10\nend\ndefault\n r = 30\nend\nend\n", "30"},
    {"no_match_no_default", "var r = 0\nswitch 5\ncase 1\n r = 10\nend\nend\n", "0"},
    {"tags_of_other_types_differ", "var r = 0\nswitch \"1\"\ncase 1\n r = 10\nend\ncase \"1\"\n r = 20\nend\nend\n", "20"},
    {"break_in_case_ends_loop",
     "var r = 0\nwhile true\n r += 1\n switch r\n case 3\n  break\n end\n end\nend\n", "3"},
    {"case_definitions_gone", "var r = 0\nswitch 1\ncase 1\n var q = 1\nend\nend\nr = q\n",
     AT(7) "Runtime Error: Use of undefined variable \"q\"."},
    {"redefinition_of_case", "var r = 0\nswitch 1\ncase 1\nend\ncase 1\nend\nend\n",
     AT(5) "Compile Error: Redefinition of case."},
    {"redefinition_of_default", "var r = 0\nswitch 1\ndefault\nend\ndefault\nend\nend\n",
     AT(5) "Compile Error: Redefinition of default case."},
    {"unexpected_statement", "var r = 0\nswitch 1\nr = 1\nend\n",
     AT(3) "Compile Error: Unexpected statement in switch definition."},
    {"tag_not_constant", "var r = 0\nvar t = 1\nswitch 1\ncase t\nend\nend\n",
     AT(4) "Case Tag must be a constant value."},
    {"standalone_case", "var r = 0\ncase 1\nend\n", AT(2) "Runtime Error: Do not allowed standalone case statement."},
};

// A catch takes what a script throws, not the runtime's own errors: using an undefined name inside
// try still ends the run, and r = 1 in the catch is not reached. A throw from within a catch goes
// to the next try outward. An uncaught exception is reported without a file and line.
const script_case tries[] = {
    {"caught_through_calls",
     "var r = 0\nfunction f()\n if true\n  throw error(\"boom\")\n end\nend\ntry\n f()\ncatch e\n r = 1\nend\n", "1"},
    {"try_names_gone_in_catch", "var r = 0\ntry\n var t = 1\n throw error(\"x\")\ncatch e\n r = t\nend\n",
     AT(6) "Runtime Error: Use of undefined variable \"t\"."},
    {"unsupported_throw", "var r = 0\ntry\n throw 5\ncatch e\n r = 1\nend\n",
     AT(3) "Runtime Error: Throwing unsupported exception."},
    {"runtime_error_not_caught", "var r = 0\ntry\n r = nothing\ncatch e\n r = 1\nend\n",
     AT(3) "Runtime Error: Use of undefined variable \"nothing\"."},
    {"throw_in_catch_reaches_outer",
     "var r = 0\ntry\n try\n  throw error(\"a\")\n catch e\n  throw error(\"b\")\n end\ncatch e2\n r = 2\nend\n", "2"},
    {"no_catch_line", "var r = 0\ntry\n r = 1\nend\n",
     AT(2) "Compile Error: Wrong grammar for try statement, expect catch statement."},
    {"return_inside_try", "function f()\n try\n  return 4\n catch e\n end\n return 5\nend\nvar r = f()\n", "4"},
    {"nothing_thrown", "var r = 0\ntry\n r = 1\ncatch e\n r = 2\nend\n", "1"},
    {"uncaught", "var r = 0\nthrow error(\"lost\")\n", "Fatal Error: Uncaught exception: lost"},
};

// In break_and_continue, i = 2 is skipped and i = 5 leaves the loop, so r = 1 + 3 + 4 = 8. In
// for_continue_runs_step, 1 is skipped but ++i still runs, so r = 0 + 2; without the step the loop
// would not end. The until condition is evaluated while the body's names still exist: k is 0, 1,
// then 2, and r ends at 3.
const script_case loops[] = {
    {"while_counts", "var r = 0\nwhile r < 5\n r += 1\nend\n", "5"},
    {"while_false_never_runs", "var r = 0\nwhile false\n r = 1\nend\n", "0"},
    {"loop_until", "var r = 0\nloop\n r += 1\nuntil r == 4\n", "4"},
    {"loop_until_true_runs_once", "var r = 0\nloop\n r += 1\nuntil true\n", "1"},
    {"continue_still_tests_until", "var r = 0\nloop\n r += 1\n continue\nuntil r == 3\n", "3"},
    {"until_sees_body_names", "var r = 0\nloop\n var k = r\n r += 1\nuntil k == 2\n", "3"},
    {"var_in_body_each_pass", "var r = 0\nvar i = 0\nwhile i < 3\n var x = i\n r += x\n i += 1\nend\n", "3"},
    {"break_and_continue", "var r = 0\nvar i = 0\nloop\n i += 1\n if i == 2\n  continue\n end\n if i == 5\n  break\n end\n r += i\nend\n",
     "8"},
    {"stray_break_does_not_stop_next_loop", "var r = 0\nbreak\nwhile r < 3\n r += 1\nend\n", "3"},
    {"constant_condition_not_boolean", "var r = 0\nwhile 1\nend\n", AT(2) "Rondo Error:E0006"},
    {"until_closing_while", "var r = 0\nwhile r < 1\nuntil true\n",
     AT(2) "Compile Error: Use until in non-loop statement."},
    {"body_error_positioned", "var r = 0\nwhile true\n r += 1\n r = nothing\nend\n",
     AT(4) "Runtime Error: Use of undefined variable \"nothing\"."},
    {"inner_break_only", "var r = 0\nvar i = 0\nwhile i < 3\n i += 1\n loop\n  r += 1\n  break\n end\nend\n", "3"},
    {"for_counts", "var r = 0\nfor i = 0, i < 3, ++i\n r += i\nend\n", "3"},
    {"for_variable_gone", "var r = 0\nfor i = 0, i < 3, ++i\nend\nr = i\n",
     AT(4) "Runtime Error: Use of undefined variable \"i\"."},
    {"for_continue_runs_step",
     "var r = 0\nfor i = 0, i < 5, ++i\n if i == 1\n  continue\n end\n if i == 3\n  break\n end\n r += i\nend\n", "2"},
    {"for_do", "var r = 0\nfor i = 0, i < 3, ++i do r += i\n", "3"},
    {"for_two_parts", "var r = 0\nfor i = 0, i < 3\nend\n",
     AT(2) "Compile Error: Wrong grammar in for statement, expect <id> = <expression>, <condition>, <process>"},
    {"for_number_condition", "var r = 0\nfor i = 0, 1, ++i\nend\n", AT(2) "Rondo Error:E0006"},
};

// Assigning to the loop variable writes into the array, hence {0, 0, 0}. A range excludes its end
// and steps by one: range(0.5, 2) gives 0.5 and 1.5, which add up to 2. Replacing the container in
// the body ends an array or string loop after the current pass, while a hash map loop still makes
// all 3 passes.
const script_case foreach_loops[] = {
    {"string_chars", "var r = \"\"\nforeach c in \"abc\"\n r = r + c + \".\"\nend\n", "a.b.c."},
    {"array_elements_shared", "var a = {1, 2, 3}\nforeach x in a\n x = 0\nend\nvar r = a\n", "{0, 0, 0}"},
    {"range", "var r = 0\nforeach i in range(4)\n r += i\nend\n", "6"},
    {"float_range", "var r = 0\nforeach i in range(0.5, 2)\n r += i\nend\n", "2"},
    {"empty_range", "var r = 0\nforeach i in range(2, 2)\n r += 1\nend\n", "0"},
    {"hash_map_pairs", "var r = 0\nforeach p in m\n r += 1\n var t = type(p)\nend\n", "3"},
    {"one_line", "var r = 0\nforeach x in {1, 2, 3} do r += x\n", "6"},
    {"continue_and_break", "var r = 0\nforeach x in {1, 2, 3, 4}\n if x == 2\n  continue\n end\n if x == 4\n  break\n end\n r += x\nend\n",
     "4"},
    {"unsupported", "var r = 0\nforeach x in 5\nend\n", AT(2) "Runtime Error: Unsupported type(foreach)"},
    {"array_replaced_in_body", "var r = 0\nvar a = {1, 2, 3, 4}\nforeach x in a\n a = {9}\n r += 1\nend\n", "1"},
    {"string_replaced_in_body", "var r = 0\nvar s = \"abcd\"\nforeach c in s\n s = 5\n r += 1\nend\n", "1"},
    {"hash_map_replaced_in_body", "var r = 0\nforeach p in m\n m = 0\n r += 1\nend\n", "3"},
    {"return_ends_loop_and_call", "function f()\n foreach x in {5, 6}\n  return x\n end\nend\nvar r = f()\n", "5"},
};

// Defining a function twice is an error of the run, at the second definition's line, unless that
// one says override. Faults in the parameter list are found when compiling. In
// function_value_passed the lambda is applied twice: 2 * 3 * 3 = 18.
const script_case functions[] = {
    {"recursion", "function fib(n)\n if n < 2\n  return n\n end\n return fib(n - 1) + fib(n - 2)\nend\nvar r = fib(15)\n",
     "610"},
    {"no_return_gives_null", "function f()\nend\nvar r = f()\n", "null"},
    {"return_without_value", "function f()\n return\nend\nvar r = f()\n", "null"},
    {"statements_after_return_skipped", "var r = 0\nfunction f()\n return 1\n r = 5\nend\nf()\n", "0"},
    {"override_replaces", "function f()\n return 1\nend\nfunction f() override\n return 2\nend\nvar r = f()\n", "2"},
    {"second_definition_refused", "function f()\n return 1\nend\nfunction f()\n return 2\nend\nvar r = f()\n",
     AT(4) "Runtime Error: Redefinition of variable \"f\"."},
    {"duplicate_parameter", "function f(a, a)\nend\n", AT(1) "Compile Error: Redefinition of function argument."},
    {"vargs_not_first", "function f(a, ...b)\nend\n",
     AT(1) "Compile Error: Redefinition of function argument(Multi-define of vargs)."},
    {"head_not_a_call", "function f\nend\n", AT(1) "Compile Error: Wrong grammar for function definition."},
    {"lambda", "var add = [](a, b) -> a + b\nvar r = add(2, 3)\n", "5"},
    {"parameterless_lambda", "var k = []() -> 7\nvar r = k()\n", "7"},
    {"function_value_passed", "function twice(g, x)\n return g(g(x))\nend\nvar r = twice([](v) -> v * 3, 2)\n", "18"},
};

const script_case structures[] = {
    {"members", "struct P\n var x = 1\n function get()\n  return x + this.x\n end\nend\nvar p = new P\nvar r = p.get()\n",
     "2"},
    {"inheritance", "struct A\n var a = 1\nend\nstruct B extends A\n var b = 2\nend\nvar o = new B\nvar r = o.a + o.b + o.parent.a\n",
     "4"},
    {"class_keyword", "class C\n var v = 3\nend\nvar r = (new C).v\n", "3"},
    {"override_member",
     "struct A\n function f()\n  return 1\n end\nend\nstruct B extends A\n function f() override\n  return 2\n end\nend\n"
     "var r = (new B).f()\n",
     "2"},
    {"inherited_member_without_override",
     "struct A\n function f()\n  return 1\n end\nend\nstruct B extends A\n function f()\n  return 2\n end\nend\n"
     "var r = new B\n",
     AT(7) "Runtime Error: Target domain exist variable \"f\"."},
    {"extends_a_number", "struct S extends 1\nend\nvar r = 0\n", AT(1) "Runtime Error: Target is not a type."},
    {"extends_builtin", "struct S extends number\nend\nvar r = 0\n", AT(1) "Runtime Error: Target is not a struct."},
    {"statement_in_body", "struct S\n if true\n end\nend\n",
     AT(1) "Compile Error: Unexpected statement in structure definition."},
    {"this_parameter", "struct S\n function f(this)\n end\nend\n",
     AT(1) "Runtime Error: Overwrite the default argument \"this\"."},
    {"initialize_arity", "struct S\n function initialize(a)\n end\nend\nvar r = new S\n",
     AT(5) "Runtime Error: Wrong size of arguments. Expected 2, provided 1"},
    {"initialize_not_callable", "struct S\n var initialize = 1\nend\nvar r = new S\n",
     AT(4) "Runtime Error: Invoke non-callable object."},
    {"initialize_runs", "struct S\n var v = 0\n function initialize()\n  v = 5\n end\nend\nvar r = (new S).v\n", "5"},
};

// The last row matters for more than its message: the error is thrown inside the namespace's
// scope, and the check in outcome_of fails if that scope stays open.
const script_case namespaces[] = {
    {"members", "namespace N\n var x = 1\n function f()\n  return 2\n end\nend\nvar r = N.x + N.f()\n", "3"},
    {"nested", "namespace N\n namespace M\n  var y = 4\n end\nend\nvar r = N.M.y\n", "4"},
    {"struct_inside", "namespace N\n struct S\n  var v = 6\n end\nend\nvar r = (new N.S).v\n", "6"},
    {"loop_inside", "namespace N\n while true\n end\nend\n",
     AT(1) "Compile Error: Unexpected statement in namespace definition."},
    {"body_error_leaves_no_scope", "namespace N\n var x = nothing\nend\n",
     AT(2) "Runtime Error: Use of undefined variable \"nothing\"."},
};

// Holds no state of its own; one fixture serves all the tables, and the prefix given at each
// instantiation tells them apart.
class statements : public ::testing::TestWithParam<script_case> {};

// outcome_of returns a std::string, so the comparison is by content although the expected side is
// a char pointer.
TEST_P(statements, run) { EXPECT_EQ(outcome_of(GetParam().script), GetParam().outcome); }

// Replaces the default numbering, so a failing row can be found and filtered by its name.
auto case_name = [](const ::testing::TestParamInfo<script_case>& info) { return std::string(info.param.name); };

// A row added to a table becomes a test by itself; a new table needs a line of its own here, or
// its rows do not run.
INSTANTIATE_TEST_SUITE_P(blocks, statements, ::testing::ValuesIn(blocks), case_name);
INSTANTIATE_TEST_SUITE_P(switches, statements, ::testing::ValuesIn(switches), case_name);
INSTANTIATE_TEST_SUITE_P(tries, statements, ::testing::ValuesIn(tries), case_name);
INSTANTIATE_TEST_SUITE_P(loops, statements, ::testing::ValuesIn(loops), case_name);
INSTANTIATE_TEST_SUITE_P(foreach_loops, statements, ::testing::ValuesIn(foreach_loops), case_name);
INSTANTIATE_TEST_SUITE_P(functions, statements, ::testing::ValuesIn(functions), case_name);
INSTANTIATE_TEST_SUITE_P(structures, statements, ::testing::ValuesIn(structures), case_name);
// Names may recur between tables, as "members" does in structures and namespaces, because the
// prefix keeps the full test names distinct.
INSTANTIATE_TEST_SUITE_P(namespaces, statements, ::testing::ValuesIn(namespaces), case_name);

// The dump text of a program's top-level statements.
std::string dump_of(const std::string& text) {
    // Expects text that compiles; nothing is interpreted, so the helpers error and m are not set
    // up here.
    std::shared_ptr<context_type> ctx = create_context({});
    std::istringstream in(text);
    ctx->instance->compile(in);
    std::ostringstream out;
    // The pointers lead into the instance, so the dump has to be finished before the context is
    // released. The stream keeps its own copy of the text.
    for (const statement_base* s : ctx->instance->statements) s->dump(out);
    collect_garbage(ctx);
    return out.str();
}

// Constant conditions are settled while compiling: "if true" turns into a plain block, and "if
// false" or "while false" leaves no statement at all, giving an empty dump. A while and a loop ...
// until print the same two markers.
TEST(statement_dump, shows_what_the_compiler_made) {
    const struct {
        const char* script;
        const char* dump;
    } cases[] = {
        {"block\nend\n", "< BeginBlock >\n< EndBlock >\n"},
        {"if true\n block\n end\nend\n", "< BeginBlock >\n< BeginBlock >\n< EndBlock >\n< EndBlock >\n"},
        {"if false\n block\n end\nend\nwhile false\nend\n", ""},
        {"while true\nend\nloop\nuntil false\n", "< BeginLoop >\n< EndLoop >\n< BeginLoop >\n< EndLoop >\n"},
        {"function f(a, b) override\nend\nfunction g()\nend\n",
         "< BeginFunction: ID = \"f\", Override = True >\n< FunctionArgs = {< ID = \"a\" >< ID = \"b\" >} >\n< Body >\n"
         "< EndFunction >\n< BeginFunction: ID = \"g\", Override = False >\n< FunctionArgs = {} >\n< Body >\n"
         "< EndFunction >\n"},
        {"struct s\nend\n", "< BeginStruct: ID = \"s\" >\n< EndStruct >\n"},
        {"try\ncatch e\nend\n", "< Try >\n< Catch: ID = \"e\" >\n< EndTry >\n"},
        {"namespace n\nend\n", "< BeginNamespace: ID = \"n\" >\n< EndNamespace >\n"},
    };
    // Prints the script on a mismatch, since all rows share one test and have no names.
    for (const auto& c : cases) EXPECT_EQ(dump_of(c.script), c.dump) << c.script;
}

// A case outside a switch does compile, into one statement; the refusal comes when that statement
// is used. The row standalone_case covers running it, this test covers dumping it.
TEST(statement_dump, marker_outside_its_construct_refuses) {
    std::shared_ptr<context_type> ctx = create_context({});
    std::istringstream in("case 1\nend\n");
    ctx->instance->compile(in);
    std::ostringstream out;
    // Must stop the test when it fails, because front() on an empty container is undefined.
    ASSERT_EQ(ctx->instance->statements.size(), 1u);
    EXPECT_THROW(ctx->instance->statements.front()->dump(out), runtime_error);
    collect_garbage(ctx);
}

}  // namespace

// Unit-test files are compiled in batches: a macro must not reach the next file.
#undef AT

}  // namespace control_flow_test
