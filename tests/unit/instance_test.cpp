// Contexts, subcontexts, the grammar rules and built-in names they start with,
// compiling and interpreting whole texts, and the errors a run reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "codegen/method.h"
#include "codegen/translator.h"
#include "compiler/compiler.h"
#include "support/error_of.h"
#include "runtime/context.h"
#include "type_ext/create_context.h"
#include "instance/eval.h"
#include "instance/gc.h"
#include "instance/grammar_rules.h"
#include "instance/instance.h"
#include "quenscript/member_tables.h"
#include "quenscript/value.h"
#include "runtime/name_space.h"
#include "runtime/type.h"
#include "statement/statement.h"

namespace instance_test {

namespace {

using qx::any;
using qx::context_type;

using qx_test::error_of;

// Owns one context for a test and offers compiling and running as separate helpers, so a test can
// look at the statements before they take effect.
class InstanceTest : public ::testing::Test {
protected:
    // The framework builds a new fixture object for each test, so this initializer gives each one
    // its own context with the two arguments.
    std::shared_ptr<context_type> ctx = qx::create_context({any::make<std::string>("a1"), any::make<std::string>("a2")});

    void TearDown() override { qx::collect_garbage(ctx); }

    qx::instance_type& inst() { return *ctx->instance; }
    qx::domain_manager& scopes() { return inst().scopes; }

    // Statements are added to those already compiled in this context; a second call does not start
    // over.
    void compile(const std::string& text) {
        std::istringstream in(text);
        inst().compile(in);
    }
    void run(const std::string& text) {
        compile(text);
        inst().interpret();
    }
    std::string value_of(const std::string& expr) { return qx::eval(ctx, expr).to_string(); }
    // A native function for scripts, added like a built-in name.
    void define(const std::string& name, std::function<any(qx::args_type&)> fn,
                qx::callable::types kind = qx::callable::plain) {
        // Running code finds the function in the global scope, while the compiler consults its own
        // table of declared names, so a new name goes into both. A kind of foldable lets calls
        // with constant arguments run at compile time.
        scopes().add_buildin_var(name, any::make_protect<qx::callable>(qx::callable{std::move(fn), kind}));
        ctx->compiler->names.declare(name);
    }
};

TEST_F(InstanceTest, NewContextStartsEmptyWithItsArguments) {
    EXPECT_EQ(ctx->file_name, "<Unknown>");
    EXPECT_TRUE(ctx->package_name.empty());
    EXPECT_TRUE(ctx->source_lines.empty());
    ASSERT_TRUE(ctx->cmd_args.is<qx::array_type>());
    // Level 2 marks a constant value. Level 1 appears below on the built-in types and namespaces,
    // and level 0 on plain values.
    EXPECT_EQ(ctx->cmd_args.content->protect_level, 2);
    EXPECT_EQ(qx::to_string(ctx->cmd_args), "{a1, a2}");
    EXPECT_EQ(ctx->compiler->context, ctx);
    EXPECT_EQ(inst().context, ctx);
    // A context made on its own uses its own external stack. A subcontext points elsewhere, as its
    // test shows.
    EXPECT_EQ(inst().external_stack_slot, &inst().external_stack);
    EXPECT_TRUE(inst().statements.empty());
    // One scope exists from the start, and room for at least 64 is reserved before any script
    // runs.
    EXPECT_EQ(scopes().own_stack().size(), 1u);
    EXPECT_GE(scopes().own_stack().capacity(), 64u);
}

TEST_F(InstanceTest, GrammarRulesFollowTheTableInOrder) {
    const auto table = qx::grammar_rule_table();
    ASSERT_EQ(table.size(), 34u);
    std::vector<const qx::grammar_rule_row*> built;
    std::string missing;
    for (const auto& row : table) {
        // A row without a generator yields no rule. It is listed in the output instead of failing
        // the test, and the comparisons below run over the remaining rows.
        if (row.make)
            built.push_back(&row);
        else
            missing += std::string(missing.empty() ? "" : ", ") + row.shape;
    }
    // Generators of later layers register their rows as they land.
    std::cout << "rules without a generator yet: " << missing << "\n";

    const auto& rules = ctx->translator->rules();
    ASSERT_EQ(rules.size(), built.size());
    for (std::size_t i = 0; i < rules.size(); ++i) {
        // A shape is words separated by blanks, so "throw E" splits into "throw" and "E".
        std::istringstream words(built[i]->shape);
        std::vector<std::string> shape;
        for (std::string w; words >> w;) shape.push_back(w);
        const qx::token_line& pattern = rules[i].pattern;
        // The extra token is the line end that closes a pattern. For "throw E" that makes three
        // tokens.
        ASSERT_EQ(pattern.size(), shape.size() + 1) << built[i]->shape;
        for (std::size_t k = 0; k < shape.size(); ++k) {
            const qx::token_base* t = pattern[k];
            EXPECT_EQ(t->get_line_num(), 1u);
            // E stands for any expression and must be an expression token with an empty tree.
            // Other words have to be the keyword action that the compiler's own map gives for
            // them.
            if (shape[k] == "E") {
                ASSERT_EQ(t->get_type(), qx::token_types::expr) << built[i]->shape;
                EXPECT_TRUE(static_cast<const qx::token_expr*>(t)->tree.empty());
            } else {
                ASSERT_EQ(t->get_type(), qx::token_types::action) << built[i]->shape;
                EXPECT_EQ(static_cast<const qx::token_action*>(t)->action,
                          qx::compiler_type::action_map.match(shape[k]));
            }
        }
        EXPECT_EQ(pattern.back()->get_type(), qx::token_types::endline);
        EXPECT_EQ(pattern.back()->get_line_num(), 0u);
        // Each rule is compared with those before it, which covers every pair once: no two rules
        // may share a generator object.
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_NE(rules[j].generator, rules[i].generator);
        }
    }
    // The first rule is the expression line; the end rule closes blocks.
    EXPECT_EQ(std::string(table[0].shape), "E");
    EXPECT_EQ(std::string(table[8].shape), "end");
    EXPECT_EQ(std::string(table[33].shape), "throw E");
}

TEST_F(InstanceTest, BuiltinNamesInOrderAndKept) {
    // The order of this list is part of the test, since the position of a name is also the slot
    // number expected for it.
    const char* names[] = {"char",       "number",    "integer", "float",     "boolean",  "pointer", "string",
                           "list",       "array",     "pair",    "hash_set",  "hash_map", "context", "range",
                           "to_integer", "to_string", "type",    "clone",     "move",     "swap",    "is_a",
                           "exception",  "iostream",  "system",  "fiber",     "runtime",  "math"};
    const qx::domain_type& global = scopes().global();
    // Together with the lookups below, the equal size proves that the global scope holds these
    // names and no others.
    ASSERT_EQ(global.size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        const std::uint64_t* slot = global.find(names[i]);
        ASSERT_NE(slot, nullptr) << names[i];
        EXPECT_EQ(*slot, i) << names[i];
        // A built-in name has to be known in three places: the global scope, the set of built-in
        // names and the compiler's innermost declarations.
        EXPECT_TRUE(scopes().builtin_names().contains(names[i]));
        EXPECT_TRUE(ctx->compiler->names.declared_in_innermost(names[i]));
    }
    // Built-in names live in the global scope, so the context's own namespace has no members until
    // a script declares some.
    EXPECT_TRUE(scopes().get_namespace()->scope->entries().empty());
}

TEST_F(InstanceTest, BuiltinTypesMakeFreshPlainValues) {
    // One expected row per built-in type: the C++ type behind it, the text of a new value, and
    // whether a member table is attached.
    struct row {
        const char* name;
        const char* type_name;
        const char* text;
        bool has_extension;
    };
    const row rows[] = {
        {"char", "qx::char", "", true},
        {"number", "qx::numeric", "0", true},
        {"integer", "qx::numeric", "0", false},
        {"float", "qx::numeric", "0", false},
        {"boolean", "qx::boolean", "true", false},
        {"pointer", "qx::pointer", "null", false},
        {"string", "qx::string", "", true},
        {"list", "qx::list", "list => {}", true},
        {"array", "qx::array", "{}", true},
        {"pair", "qx::pair", "0 : 0", true},
        {"hash_set", "qx::hash_set", "qx::hash_set => {}", true},
        {"hash_map", "qx::hash_map", "qx::hash_map => {}", true},
    };
    for (const row& r : rows) {
        const any t = scopes().get_var(r.name);
        ASSERT_TRUE(t.is<qx::type_t>()) << r.name;
        EXPECT_EQ(t.content->protect_level, 1);
        const qx::type_t& type = t.const_val<qx::type_t>();
        EXPECT_EQ(type.id.id, 0u);
        EXPECT_EQ(type.extension != nullptr, r.has_extension) << r.name;
        // Two calls must give two separate objects, or scripts creating values of the same type
        // would change each other's data.
        const any a = type.constructor(), b = type.constructor();
        EXPECT_NE(a.content, b.content) << r.name;
        EXPECT_EQ(a.content->protect_level, 0);
        EXPECT_STREQ(qx_impl::cxx_demangle(a.type_name()).c_str(), r.type_name);
        // The text of a new char is not compared here; its value is checked directly below as the
        // zero character.
        if (std::string(r.name) != "char") {
            EXPECT_EQ(qx::to_string(a), r.text) << r.name;
        }
    }
    // integer and float both build a qx::numeric that prints as "0", so the text above cannot tell
    // them apart. The is_integer flag can.
    EXPECT_TRUE(qx::eval(ctx, "new float").const_val<qx::numeric>().is_integer == false);
    EXPECT_TRUE(qx::eval(ctx, "new integer").const_val<qx::numeric>().is_integer);
    EXPECT_EQ(qx::eval(ctx, "new char").const_val<char>(), '\0');
    // The three numeric names share one type id, so comparing ids treats them as the same type.
    const auto& num = scopes().get_var("number").const_val<qx::type_t>().id;
    EXPECT_TRUE(num == scopes().get_var("integer").const_val<qx::type_t>().id);
    EXPECT_TRUE(num == scopes().get_var("float").const_val<qx::type_t>().id);
}

TEST_F(InstanceTest, ContextValueAndSharedNamespaces) {
    const any self = scopes().get_var("context");
    EXPECT_EQ(self.content->protect_level, 2);
    // The script's context variable holds the same shared pointer that the host uses, not a copy
    // of the context.
    EXPECT_EQ(self.const_val<std::shared_ptr<context_type>>(), ctx);
    // The exact message is left open. The text "no error" is what the helper returns when nothing
    // was thrown, so any other text passes.
    EXPECT_NE(error_of([&] { qx::eval(ctx, "context = 1"); }), "no error");

    auto other = qx::create_context({});
    for (const char* ns : {"exception", "iostream", "system", "fiber", "runtime", "math"}) {
        const any a = scopes().get_var(ns), b = other->instance->scopes.get_var(ns);
        EXPECT_EQ(a.content->protect_level, 1);
        // Both contexts must see the same namespace object. These namespaces are shared between
        // contexts, not built anew for each one.
        EXPECT_EQ(a.const_val<std::shared_ptr<qx::name_space>>(), b.const_val<std::shared_ptr<qx::name_space>>());
    }
    EXPECT_EQ(scopes().get_var("math").const_val<std::shared_ptr<qx::name_space>>(), qx_impl::math_ext);
    qx::collect_garbage(other);
}

TEST_F(InstanceTest, BuiltinFunctions) {
    // The range rows show that the end is left out: range(1, 3) stops at 2, and range(0, 1, 0.5)
    // gives 0 and 0.5 but not 1. With one argument the range starts at 0.
    const std::pair<const char*, const char*> rows[] = {
        {"to_integer(\"42\")", "42"},
        {"to_string(12)", "12"},
        {"type(1)", "qx::numeric"},
        {"range(3)", "qx::range => {0, 1, 2}"},
        {"range(1, 3)", "qx::range => {1, 2}"},
        {"range(0, 1, 0.5)", "qx::range => {0, 0.5}"},
        {"is_a(typeid 1, typeid 2)", "true"},
        {"is_a(typeid 1, typeid \"s\")", "false"},
    };
    for (auto [expr, text] : rows) EXPECT_EQ(value_of(expr), text) << expr;
    // Zero and four arguments lie just outside the accepted counts of one to three, so both limits
    // are tested.
    EXPECT_EQ(error_of([&] { qx::eval(ctx, "range()"); }),
              "Runtime Error: Wrong size of the arguments. Expected 1, 2 or 3, provided 0");
    EXPECT_EQ(error_of([&] { qx::eval(ctx, "range(1, 2, 3, 4)"); }),
              "Runtime Error: Wrong size of the arguments. Expected 1, 2 or 3, provided 4");
    // Argument positions in the message count from 1, so the string in second place is reported as
    // "At 2".
    EXPECT_EQ(error_of([&] { qx::eval(ctx, "range(1, \"x\")"); }),
              "Runtime Error: Invalid Argument. At 2. Expected qx::numeric, provided qx::string");
    EXPECT_EQ(qx::eval(ctx, "range(4)").content->protect_level, 2);
}

TEST_F(InstanceTest, SubcontextSharesCompilerAndArguments) {
    const std::size_t rules = ctx->translator->rules().size();
    auto sub = qx::create_subcontext(ctx);
    auto subsub = qx::create_subcontext(sub);
    EXPECT_EQ(sub->compiler, ctx->compiler);
    // Making subcontexts must not register the grammar a second time, so the rule count taken
    // before them still holds.
    EXPECT_EQ(ctx->translator->rules().size(), rules);
    // Comparing content pointers shows that the arguments are the same object and not an equal
    // array.
    EXPECT_EQ(sub->cmd_args.content, ctx->cmd_args.content);
    EXPECT_EQ(sub->instance->external_stack_slot, &inst().external_stack);
    // Bound to the parent subcontext's own field, not to the slot that one uses.
    EXPECT_EQ(subsub->instance->external_stack_slot, &sub->instance->external_stack);
    EXPECT_EQ(sub->file_name, "<Unknown>");

    qx::domain_manager& s = sub->instance->scopes;
    EXPECT_EQ(s.global().size(), 27u);
    // The compiler is shared, yet the name context has to mean the subcontext itself when code
    // runs there.
    EXPECT_EQ(s.get_var("context").const_val<std::shared_ptr<context_type>>(), sub);
    // number keeps its member table in packages too.
    EXPECT_EQ(s.get_var("number").const_val<qx::type_t>().extension, qx_impl::number_ext);
    // The inner subcontext goes first, because its external stack slot points into its parent.
    qx::release_context(subsub);
    qx::release_context(sub);
}

TEST_F(InstanceTest, CompileAndInterpret) {
    compile("var a = 1\n\na = a + 2\n1 + 2\n");
    // Of the three lines with code, two make statements: the declaration and the assignment.
    EXPECT_EQ(inst().statements.size(), 2u);  // the constant line makes no statement
    // The text has four line breaks, so it splits into five lines with an empty one at the end.
    // Blank lines are kept too, which is why the assignment is at index 2 and reported line
    // numbers match the text.
    EXPECT_EQ(ctx->source_lines.size(), 5u);
    EXPECT_EQ(ctx->source_lines[2], "a = a + 2");
    inst().interpret();
    EXPECT_EQ(value_of("a"), "3");
    EXPECT_EQ(qx::statement_base::gc.size() > 0, true);

    auto empty = qx::create_context({});
    std::istringstream in("");
    // Empty input is valid: it compiles to no statements, and interpreting that does nothing.
    empty->instance->compile(in);
    EXPECT_TRUE(empty->instance->statements.empty());
    empty->instance->interpret();
    qx::collect_garbage(empty);
}

TEST_F(InstanceTest, ErrorsArePositioned) {
    // Throws the language's own kind of exception from native code, which is how an exception that
    // no script catches is produced below.
    define("raise", [](qx::args_type&) -> any { throw qx::lang_error("boom"); });
    // The rows cover an error while running, an exception nobody catches, and two errors found
    // while compiling. The uncaught exception has a message without file or line; the others name
    // the line and quote it. None of these texts ends with a line break, so the last line must be
    // handled without one.
    const std::pair<const char*, const char*> rows[] = {
        {"var a = 1\nb = 2", "File \"<Unknown>\", line 2: Runtime Error: Use of undefined variable \"b\".\n>\tb = 2\n"},
        {"var x = 1\n  raise()", "Fatal Error: Uncaught exception: boom"},
        {"var 1 = 2", "File \"<Unknown>\", line 1: Runtime Error: Wrong grammar for variable declaration.\n>\tvar 1 = 2\n"},
        {"end", "File \"<Unknown>\", line 1: Compile Error: Hanging end statement.\n>\tend\n"},
    };
    for (const auto& [text_row, expected] : rows) {
        // A structured binding cannot be captured by a lambda before C++20, so the text is copied
        // into an ordinary variable.
        const char* text = text_row;
        auto fresh = qx::create_context({});
        // The function value is reused from the fixture's context. The new context has its own
        // scope and name table, so the name is entered in both again.
        fresh->instance->scopes.add_buildin_var("raise", scopes().get_var("raise"));
        fresh->compiler->names.declare("raise");
        EXPECT_EQ(error_of([&] {
                      std::istringstream in(text);
                      fresh->instance->compile(in);
                      fresh->instance->interpret();
                  }),
                  expected)
            << text;
        qx::collect_garbage(fresh);
    }
}

TEST_F(InstanceTest, MissingFileKeepsItsPath) {
    EXPECT_EQ(error_of([&] { inst().compile("/nonexistent/dir/x.qx"); }),
              "Fatal Error: /nonexistent/dir/x.qx: No such file or directory");
    // The path is recorded before the file is opened successfully, so the context still names the
    // missing file afterwards.
    EXPECT_EQ(ctx->file_name, "/nonexistent/dir/x.qx");
    EXPECT_TRUE(inst().statements.empty());
}

TEST_F(InstanceTest, CompilesAFileWithItsName) {
    const std::string path = ::testing::TempDir() + "instance_test_script.qx";
    {
        std::ofstream out(path);
        out << "var a = 2\nvar b = c\n";
    }
    // Reading c fails at run time, after compiling has succeeded. The message must still carry the
    // path in place of "<Unknown>".
    EXPECT_EQ(error_of([&] {
                  inst().compile(path);
                  inst().interpret();
              }),
              "File \"" + path + "\", line 2: Runtime Error: Use of undefined variable \"c\".\n>\tvar b = c\n");
    std::remove(path.c_str());
}

TEST_F(InstanceTest, LoopSignalsEndWithTheirTopLevelStatement) {
    compile("break\ncontinue\n");
    ASSERT_EQ(inst().statements.size(), 2u);
    // Running the statement directly bypasses interpret, so the flag it raises stays up and can be
    // seen.
    inst().statements[0]->run_impl();
    EXPECT_TRUE(inst().break_flag);
    // The flag is lowered by hand so that the check after interpret depends on that run alone.
    inst().break_flag = false;
    inst().interpret();
    EXPECT_FALSE(inst().break_flag);
    EXPECT_FALSE(inst().continue_flag);
}

TEST_F(InstanceTest, LoopSignalsOutsideLoopsDoNotReachLaterStatements) {
    // break skips a = 1, so a stays 0. The second block has two statements on purpose: a flag left
    // over from the first block would end it after var c = 3, and d would stay 0.
    run("var a = 0, b = 0, d = 0\nif true\n  break\n  a = 1\nend\nb = 2\nif true\n  var c = 3\n  d = 4\nend\n");
    EXPECT_EQ(value_of("a"), "0");  // break ends its block
    EXPECT_EQ(value_of("b"), "2");
    EXPECT_EQ(value_of("d"), "4");
}

TEST_F(InstanceTest, NestedErrorIsReportedOnceAtItsLine) {
    EXPECT_EQ(error_of([&] { run("var x = true\nif x\n  while x\n    if x\n      y = 1\n    end\n  end\nend\n"); }),
              "File \"<Unknown>\", line 5: Runtime Error: Use of undefined variable \"y\".\n>\ty = 1\n");
}

TEST_F(InstanceTest, ClassLineIsAStruct) {
    compile("class point\n  var x = 1\nend\nvar p = new point\n");
    // The class body is collected into one statement, so four lines give two statements.
    ASSERT_EQ(inst().statements.size(), 2u);
    EXPECT_EQ(inst().statements[0]->get_type(), qx::statement_types::struct_);
    inst().interpret();
    EXPECT_EQ(value_of("p.x"), "1");  // the struct builder reaches the instance
}

TEST_F(InstanceTest, AstDump) {
    std::ostringstream empty;
    // The dump before compiling holds just the header, and its length is used below to cut the
    // header from the full dump.
    inst().dump_ast(empty);
    EXPECT_EQ(empty.str(),
              "< Quenvar Script AST Dump >\n< BeginMetaData >\n< Version: 3.4.5 Tarrow lemmet(Stable) Build 1 >\n"
              "< Standard Version: 251001 >\n< Import Path: \"" +
                  qx::current_process->import_path + "\" >\n< Platform: Linux >\n< EndMetaData >\n");
    // One line for each kind of simple statement. Nothing is run, so break and continue outside a
    // loop do no harm.
    compile("var a = 1\nlink b = a\nconstant c = 2\nb\nbreak\ncontinue\n");
    std::ostringstream out;
    inst().dump_ast(out);
    // These pieces recur in the expected tree text. A link differs from a plain variable by its
    // ending ", type = link".
    const std::string id_a = "< Tree Node = < ID = \"a\" > >", id_b = "< Tree Node = < ID = \"b\" > >";
    const std::string defined = "< Tree Node = < Signal = \"=\" > Left Leaf = ";
    EXPECT_EQ(out.str().substr(empty.str().size()),
              "< Var: " + defined + id_a + " Right Leaf = < Tree Node = < Value = 1> > >" + " >\n" +
                  "< Var: " + defined + id_b + " Right Leaf = " + id_a + " >, type = link >\n" +
                  "< Constant: " + defined + "< Tree Node = < ID = \"c\" > > Right Leaf = < Tree Node = < Value = 2> > > >\n" +
                  "< Expression: " + id_b + " >\n< Break >\n< Continue >\n");
}

TEST_F(InstanceTest, InterruptIsPolledBeforeEachTopLevelStatement) {
    qx::process_context local;
    qx::process_context* saved = qx::current_process;
    // The process state is replaced by a local object so that the handler and flag do not touch
    // other tests. It lives on this function's stack, so the saved pointer must be restored before
    // returning.
    qx::current_process = &local;
    int calls = 0;
    // The first call reports the interrupt as handled and lets the run go on; the second throws,
    // which has to stop it.
    local.sigint_handlers.push_front([&](void* arg) {
        EXPECT_EQ(arg, nullptr);
        if (++calls == 2) throw qx::fatal_error("QX_SIGINT");
        return true;
    });
    compile("var a = 1\nvar b = 2\n");
    local.is_sigint_raised = true;
    inst().interpret();
    // Two statements ran but the handler was called once, because the flag is lowered when the
    // first poll handles it.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(local.is_sigint_raised);

    auto again = qx::create_context({});
    std::istringstream in("var a = 1\n");
    again->instance->compile(in);
    local.is_sigint_raised = true;
    EXPECT_EQ(error_of([&] { again->instance->interpret(); }),
              "File \"<Unknown>\", line 1: Fatal Error: QX_SIGINT\n>\tvar a = 1\n");
    qx::current_process = saved;
    qx::collect_garbage(again);
}

TEST_F(InstanceTest, LiteralsBecomeConstantAlsoAroundANestedCompile) {
    // A foldable call runs while its line compiles: here it compiles a package.
    auto sub = qx::create_subcontext(ctx);
    define(
        "nested",
        [&](qx::args_type&) -> any {
            // The compiler is shared with the subcontext and works for whichever context this
            // field names. It must name sub during the nested compile and the outer context again
            // before the outer line continues.
            auto& link = ctx->compiler->context;
            auto saved = link;
            link = sub;
            std::istringstream in("var q = 7\n");
            sub->instance->compile(in);
            link = saved;
            return any::make<qx::numeric>(qx::numeric(1));
        },
        qx::callable::foldable);
    // The literals stand before, within and after the line whose call compiles the package, so a
    // table that the nested compile cleared or shifted would leave one of them unprotected.
    compile("var y = 42\nvar x = nested(5)\nvar z = 9\n");
    ASSERT_FALSE(ctx->compiler->constants.empty());
    for (const any& v : ctx->compiler->constants) {
        // Entries without a value carry no protection level and are passed over.
        if (v.content) {
            EXPECT_EQ(v.content->protect_level, 2) << v.to_string();
        }
    }
    // The nested text must add its statement to the subcontext and not to the outer instance,
    // which was in the middle of compiling.
    EXPECT_EQ(sub->instance->statements.size(), 1u);
    inst().interpret();
    EXPECT_EQ(value_of("y"), "42");
    qx::release_context(sub);
}

TEST_F(InstanceTest, ExpressionLinesAndTheirPrintedValue) {
    define("nothing", [](qx::args_type&) { return any(); });
    compile("clone(3)\nnothing()\nto_string(1)\n");
    // clone(3) and nothing() remain as statements. to_string(1) becomes a constant, and a line
    // holding just a constant is dropped.
    ASSERT_EQ(inst().statements.size(), 2u);  // the foldable call folds away
    ::testing::internal::CaptureStdout();
    // The prompt's way of running a statement prints its value; a call that returns nothing prints
    // as Null.
    inst().statements[0]->repl_run_impl();
    inst().statements[1]->repl_run_impl();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Result: 3\nResult: Null\n");

    // With the setting off, a constant line is kept as a statement, so the count grows from 2 to
    // 3.
    ctx->compiler->ignore_constant_lines = false;
    compile("1 + 2\n");
    EXPECT_EQ(inst().statements.size(), 3u);
}

}  // namespace

}  // namespace instance_test
