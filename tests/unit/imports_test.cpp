// Imports along the import path: packages compiled and run in subcontexts, the
// cache, the package checks, import-as paths, using, and the dump of both lines.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "compiler/compiler.h"
#include "support/error_of.h"
#include "instance/eval.h"
#include "instance/gc.h"
#include "instance/instance.h"
#include "instance/repl.h"
#include "quenscript/process.h"
#include "quenscript/value.h"
#include "runtime/context.h"
#include "runtime/name_space.h"
#include "type_ext/create_context.h"

namespace imports_test {

namespace {

using qx::any;

using qx_test::error_of;

// Gives a test a temporary tree with two package directories, first and second, and points the
// process-wide import path at them. The path is shared by whatever runs in this process, so it is
// saved before the change and put back afterwards.
class Imports : public ::testing::Test {
protected:
    std::filesystem::path root;
    std::string saved_path;
    std::shared_ptr<qx::context_type> ctx;

    void SetUp() override {
        // mkdtemp overwrites the six trailing X characters in place, so it needs a writable
        // buffer; templ then holds the real directory name that becomes root.
        std::string templ = ::testing::TempDir() + "qx_imports_XXXXXX";
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        root = templ;
        std::filesystem::create_directories(root / "first");
        std::filesystem::create_directories(root / "second");
        saved_path = qx::current_process->import_path;
        // The semicolon separates the two pieces, and their order is the search order that the
        // tests rely on: first is looked at before second.
        qx::current_process->import_path = dir("first") + ";" + dir("second");
        ctx = qx::create_context({});
    }
    void TearDown() override {
        qx::collect_garbage(ctx);
        qx::current_process->import_path = saved_path;
        std::filesystem::remove_all(root);
    }

    std::string dir(const std::string& name) const { return (root / name).string(); }
    // The stream is a temporary that dies at the end of the statement, which flushes and closes
    // the file before a script can import it. An existing file is overwritten, and the parent
    // directory must already exist.
    void write(const std::string& rel, const std::string& text) const { std::ofstream(root / rel) << text; }

    // Compiles the whole text before running it. Errors from either step leave through the same
    // call, so a test that wraps run in error_of need not know which step failed.
    void run(const std::string& text) {
        std::istringstream in(text);
        ctx->instance->compile(in);
        ctx->instance->interpret();
    }
    // Results are compared as text, so a number reads as "7" and a string as its characters
    // without quotes.
    std::string text_of(const std::string& expr) { return qx::eval(ctx, expr).to_string(); }
};

TEST_F(Imports, PackageRunsOnceAndExportsItsGlobalsShared) {
    // The package keeps mutable state: a counter raised while it loads, and an array that add
    // changes later. Both importing names can then be checked against the same data.
    write("first/pkg.qxp",
          "package pkg\nvar loads = 0\nloads += 1\nvar items = {1, 2}\nfunction add(x)\n    items.push_back(x)\nend\n");
    run("import pkg\nimport pkg as again\npkg.add(3)\nvar n = again.loads\nvar items = pkg.items\n");
    // The count is read through the alias again, although the package was imported first as pkg.
    EXPECT_EQ(text_of("n"), "1");
    // The push went through pkg.add(3) and the array is read back as a member of pkg, so {1, 2}
    // has become {1, 2, 3} in the package's own variable.
    EXPECT_EQ(text_of("items"), "{1, 2, 3}");
    // The cache hands back the same namespace object for the same directory and name.
    const auto& cache = ctx->compiler->import_cache;
    ASSERT_EQ(cache.size(), 1u);
    // The key is the directory, a slash and the package name, without the file extension.
    EXPECT_EQ(cache.begin()->first, dir("first") + "/pkg");
    EXPECT_EQ(text_of("pkg == again"), "true");
}

TEST_F(Imports, LineMapBesideAPackageIsRead) {
    write("first/mapped.qxp", "package mapped\n");
    // The header names the source file in parentheses, and that name is what the loaded map must
    // report. The package beside it has no such file, so the two imports together may add just one
    // map.
    write("first/mapped.qsym", "#$qSYM/1.0(mapped.src):0\nsource line\n");
    write("first/unmapped.qxp", "package unmapped\n");
    run("import mapped, unmapped\n");
    const auto& maps = ctx->compiler->line_maps;
    ASSERT_EQ(maps.size(), 1u);
    // Line maps are keyed by the package file's full path with its extension, unlike the import
    // cache, whose key stops at the name.
    const auto it = maps.find(dir("first") + "/mapped.qxp");
    ASSERT_NE(it, maps.end());
    EXPECT_EQ(it->second.file, "mapped.src");
}

TEST_F(Imports, SearchOrderAlongThePath) {
    write("first/a.qxe", "not a library");  // a module file loses to a package in the same directory
    write("first/a.qxp", "package a\nvar from = \"first\"\n");
    // The name a exists in both directories while b exists in second alone. So x shows that the
    // earlier directory wins, and y that a miss there moves the search on.
    write("second/a.qxp", "package a\nvar from = \"second\"\n");
    write("second/b.qxp", "package b\nvar from = \"second\"\n");
    run("import a, b\nvar x = a.from\nvar y = b.from\n");
    EXPECT_EQ(text_of("x"), "first");
    EXPECT_EQ(text_of("y"), "second");
}

TEST_F(Imports, EmptyDirectoryPiecesAreSearchedAndTheLastEndsTheSearch) {
    // This path splits into an empty piece, the second directory and another empty piece. The
    // package must be found even though an empty piece comes before its directory.
    qx::current_process->import_path = ";" + dir("second") + ";";
    write("second/c.qxp", "package c\nconstant k = 7\n");
    run("import c\nvar k = c.k\n");
    EXPECT_EQ(text_of("k"), "7");
}

TEST_F(Imports, FailuresNameTheirCause) {
    // The one well-formed package of this group. It serves the case that imports the same name
    // twice, where the second declaration has to be the cause of the error.
    write("first/ok.qxp", "package ok\n");
    write("first/plain.qxp", "var x = 1\n");
    write("first/misnamed.qxp", "package other\n");
    write("first/twice.qxp", "package twice\npackage twice2\n");
    write("first/broken.qxp", "package broken\nvar x = 1\nvar = \n");
    write("first/fails.qxp", "package fails\nthrow runtime.exception(\"at load\")\n");
    // Some rows also fix which check comes first. No package a was written, yet "import a, 2" must
    // report the grammar, and "import misnamed as 3" must do so too instead of the name mismatch.
    // Both lines are therefore refused for their form before a file's absence or content is
    // reported.
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"import nowhere\n", "No such file or directory."},
        {"import plain\n", "Target file is not a package."},
        {"import misnamed\n", "Package name is different from file name."},
        {"import twice\n", "Redefinition of package: twice"},
        {"import broken\n", "broken.qxp"},
        {"import fails\n", "Uncaught exception: at load"},
        // The front end reads the imported names and the alias as declarations.
        {"import 1\n", "Wrong grammar for variable declaration."},
        {"import a, 2\n", "Wrong grammar for variable declaration."},
        {"import misnamed as 3\n", "Wrong grammar for variable declaration."},
        {"import ok\nimport ok\n", "Redefinition of variable \"ok\"."},
        {"import 4 as x\n",
         "Wrong grammar for import-as statement, expect <package name> or <package name>.<namespace id>..."},
        {"package p\npackage q\n", "Redefinition of package: p"},
        {"using 5\n", "Only support involve namespace."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        qx::collect_garbage(ctx);
        // A fresh context for each script keeps names declared by an earlier row from turning a
        // later failure into a redefinition error.
        ctx = qx::create_context({});
        const std::string error = error_of([&] { run(c.script); });
        // A substring is enough because the full text may also carry a position. For the broken
        // package the test asks just that the message names the file at fault.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(Imports, PathsIntoNamespaces) {
    // The package offers a variable, a function and a nested namespace, so that the alias paths
    // can end at different kinds of member.
    write("first/geo.qxp",
          "package geo\nvar count = 0\nfunction area(r)\n    return r * r\nend\nnamespace shapes\n"
          "    constant sides = 4\nend\n");
    // After the first import, the name and its members are bound while the rest compiles.
    run("import geo\nimport geo as g\nimport geo.shapes as s\nimport geo.shapes.sides as n\n"
        "import geo.area as area\nimport geo.count as c\nvar r = area(n) + s.sides + c\n");
    // n is geo.shapes.sides, which is 4, so area(n) gives 16. Adding s.sides, 4, and c, 0, makes
    // 20.
    EXPECT_EQ(text_of("r"), "20");
    // geo is still bound from the run above. Its count is a number, so the path cannot go on to x
    // and must fail at that step.
    EXPECT_NE(error_of([&] { run("import geo.count.x as y\n"); }).find("Access non-namespace object."),
              std::string::npos);
}

TEST_F(Imports, AnAliasAlreadyDeclaredIsRefused) {
    write("first/one.qxp", "package one\n");
    // The variable x is declared before the import, so the clash comes from the alias and not from
    // the package's own name.
    const std::string error = error_of([&] { run("var x = 1\nimport one as x\n"); });
    EXPECT_NE(error.find("Redefinition of variable \"x\"."), std::string::npos) << error;
}

TEST_F(Imports, UsingBindsMembersAndRefusesClashes) {
    write("first/u.qxp", "package u\nvar a = 1\nfunction f()\n    return 2\nend\n");
    write("first/v.qxp", "package v\nvar a = 3\n");
    // sum is declared outside the block so that it outlives it. Inside, a and f are reached
    // without a prefix, and 1 + 2 gives 3.
    run("import u, v\nvar sum = 0\nblock\n    using u\n    sum = a + f()\nend\n");
    EXPECT_EQ(text_of("sum"), "3");
    qx::collect_garbage(ctx);
    // The imports of u and v have already declared those names here, so the second script needs a
    // new context to reach its using line.
    ctx = qx::create_context({});
    // Both packages have a member a. Binding u puts a into the block, and binding v then finds it
    // taken.
    const std::string error = error_of([&] { run("import u, v\nblock\n    using u, v\nend\n"); });
    EXPECT_NE(error.find("Target domain exist variable \"a\"."), std::string::npos) << error;
}

// A package imported while the importer's block is still being collected has
// import lines of its own: each line must get the statement made for it.
TEST_F(Imports, EachLineGetsItsOwnPreparedStatement) {
    write("first/inner.qxp", "package inner\nvar tag = \"inner\"\n");
    write("first/outer.qxp", "package outer\nimport inner\nvar tag = inner.tag + \"+outer\"\n");
    write("first/third.qxp", "package third\nvar tag = \"third\"\n");
    // The block holds two imports, and compiling outer brings in a third one of its own. If
    // statements were handed out in the wrong order, third or outer would be bound to another
    // package and the joined tags would differ.
    run("var seen = \"\"\nif true\n    import third\n    import outer\n    seen = third.tag + \"/\" + outer.tag\nend\n");
    EXPECT_EQ(text_of("seen"), "third/inner+outer");
}

TEST_F(Imports, APackageDeclaresNamesOfItsOwn) {
    // The importer's declarations do not leak into the package, nor the package's out.
    write("first/decl.qxp", "package decl\nconstant shared = 1\nvar loc = shared\n");
    // The two constants differ on purpose. The package computes loc from its own 1 and the
    // importer adds its own 2, giving 3; a leak inwards would give 4 and a leak outwards 2.
    run("constant shared = 2\nimport decl\nvar loc = decl.loc + shared\n");
    EXPECT_EQ(text_of("loc"), "3");
}

// At the prompt, a failed line inside a block leaves statements prepared for
// its import lines; they must never be handed to a later line.
TEST_F(Imports, InteractiveLinesAfterAFailedBlock) {
    write("first/p1.qxp", "package p1\nvar tag = \"p1\"\n");
    write("first/p2.qxp", "package p2\nvar tag = \"p2\"\n");
    write("first/p3.qxp", "package p3\nvar tag = \"p3\"\n");
    qx::repl repl(ctx);
    repl.exec("if true");
    // The block is still open, so this line is collected rather than run, with its import
    // statement already prepared.
    repl.exec("import p1");
    // The failure also abandons the open block. The lines that follow run at top level without an
    // end, which is why seen can be read straight afterwards.
    EXPECT_ANY_THROW(repl.exec("import nowhere"));
    repl.exec("import p2");
    repl.exec("var seen = p2.tag");
    // Had the statement left over from p1 been used for the later import line, the name p2 would
    // not lead to the tag "p2".
    EXPECT_EQ(text_of("seen"), "p2");
    // A literal of a line whose import compiles a package is still made constant.
    repl.exec("@begin");
    repl.exec("var s = \"literal\";");  // joined as received, without separator
    repl.exec("import p3");
    repl.exec("@end");
    bool found = false;
    // Other literals may be in the table too, so the scan picks out the string by its type and
    // value before testing its protection level.
    for (const any& v : ctx->compiler->constants)
        if (v.is<std::string>() && v.unsafe_val<std::string>() == "literal") {
            found = true;
            EXPECT_EQ(v.content->protect_level, 2);
        }
    // Without this flag the loop would pass silently if the literal had never reached the table.
    EXPECT_TRUE(found);
}

TEST_F(Imports, SourceImportByPath) {
    // The script has no package line. Importing by path accepts it where a plain import statement
    // would refuse the file as not being a package.
    write("script.qx", "var v = 5\n");
    std::shared_ptr<qx::name_space> ns = ctx->instance->source_import(dir("script.qx"));
    ASSERT_TRUE(ns);
    EXPECT_EQ(ns->scope->get_var(std::string_view("v")).to_string(), "5");
    // The second call must return the same namespace pointer, not an equal copy made by running
    // the script again.
    EXPECT_EQ(ctx->instance->source_import(dir("script.qx")), ns);
    EXPECT_NE(error_of([&] { ctx->instance->source_import(dir("missing.qx")); }).find("No such file or directory"),
              std::string::npos);
}

TEST_F(Imports, DumpOfImportAndUsingLines) {
    write("first/d1.qxp", "package d1\n");
    write("first/d2.qxp", "package d2\n");
    // The text is compiled and never interpreted. The using line already prints a namespace value,
    // so the imports have been resolved by the end of compiling.
    std::istringstream in("import d1, d2\nimport d1 as x\nusing x\n");
    ctx->instance->compile(in);
    std::ostringstream all, header;
    auto fresh = qx::create_context({});
    // An unused context dumps just the header. Its length tells how much to cut from the front of
    // the real dump, so the expected text need not repeat version and platform lines.
    fresh->instance->dump_ast(header);
    ctx->instance->dump_ast(all);
    qx::collect_garbage(fresh);
    // One import line with two names prints as two entries, and an import with an alias prints the
    // alias instead of the package name.
    EXPECT_EQ(all.str().substr(header.str().size()),
              "< Import: Name = \"d1\" >\n< Import: Name = \"d2\" >\n< Import: Name = \"x\" >\n"
              "< Using: < Tree Node = < Value = [qx::namespace]> > >\n");
}

// A package runs on scopes of its own whoever imports it: a fiber's body or a
// waited task gets the package's names, and so does every later import.
TEST_F(Imports, ImportsFromAFiberOrATaskGetThePackagesNames) {
    write("first/pkg.qxp", "package pkg\nvar answer = 42\nfunction twice(x)\n    return x * 2\nend\n");
    write("script.qx", "var v = 5\n");
    const std::string first = "\"" + dir("first") + "\"";
    const std::string script = "\"" + dir("script.qx") + "\"";
    // The fiber bodies import before they yield and use the namespace after it. The first resume
    // performs the import and the second returns the value, so the names have to survive a
    // suspension. The task bodies return directly.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"import in a fiber",
         "function body()\n    var ns = runtime.import(context, " + first +
             ", \"pkg\")\n    fiber.yield()\n    return ns.answer\nend\n"
             "var f = fiber.create(body)\nf.resume()\nf.resume()\nvar got = f.return_value()\n"},
        {"source import in a fiber",
         "function body()\n    var ns = context.source_import(" + script +
             ")\n    fiber.yield()\n    return ns.v\nend\n"
             "var f = fiber.create(body)\nf.resume()\nf.resume()\nvar got = f.return_value()\n"},
        {"import in a waited task",
         "function task(n)\n    var ns = runtime.import(context, " + first +
             ", \"pkg\")\n    return ns.twice(n)\nend\nvar got = runtime.wait_for(10000, task, {21})\n"},
        {"source import in a waited task",
         "function task(n)\n    var ns = context.source_import(" + script +
             ")\n    return ns.v + n\nend\nvar got = runtime.wait_for(10000, task, {0})\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qx::collect_garbage(ctx);
        ctx = qx::create_context({});
        // After the case has run, the same package and script are imported once more from the main
        // text, so a namespace cached from the fiber or task is tested as well.
        run(c.text + "var again = runtime.import(context, " + first + ", \"pkg\")\nvar a = again.answer\n" +
            "var by_path = context.source_import(" + script + ")\nvar v = by_path.v\n");
        // The row's name selects the expected value. Script rows give v, or v + 0, which is 5;
        // package rows give answer, or twice(21), which is 42.
        const std::string expected = std::string(c.name).find("source") == std::string::npos ? "42" : "5";
        EXPECT_EQ(text_of("got"), expected);
        EXPECT_EQ(text_of("a"), "42");
        EXPECT_EQ(text_of("v"), "5");
        // What the cache keeps is never an empty namespace.
        for (const auto& [key, ns] : ctx->compiler->import_cache) EXPECT_NE(ns->scope->size(), 0u) << key;
    }
}

// A package runs outside the importer's fiber: a yield in its top-level code
// fails the import and leaves the fiber where it was.
TEST_F(Imports, APackageImportedInAFiberCannotSuspendIt) {
    // The yield stands between two declarations, so the package has already begun to run when it
    // fails.
    write("first/yields.qxp", "package yields\nvar before = 1\nfiber.yield()\nvar after = 2\n");
    run("function body()\n    var ns = runtime.import(context, \"" + dir("first") +
        "\", \"yields\")\n    return ns == null\nend\nvar f = fiber.create(body)\nf.resume()\n"
        "var finished = f.is_finished()\nvar refused = f.return_value()\n");
    // One resume is enough to finish the body. Had the package's yield suspended the importing
    // fiber, it would still be waiting here.
    EXPECT_EQ(text_of("finished"), "true");
    EXPECT_EQ(text_of("refused"), "true");
    // A failed import must leave no entry, or a later import could be given the half-filled
    // namespace.
    EXPECT_TRUE(ctx->compiler->import_cache.empty());
}

// A file that imports itself, directly or through another, is refused at once
// instead of nesting until the native stack runs out.
TEST_F(Imports, AnImportInProgressIsRefusedAtOnce) {
    // The inner import yields null instead of ending the script, so the file can record the
    // refusal and its own import still succeeds.
    write("self.qx", "var me = context.source_import(\"" + dir("self.qx") + "\")\nvar refused = me == null\n");
    write("first/selfpkg.qxp", "package selfpkg\nvar me = runtime.import(context, \"" + dir("first") +
                                   "\", \"selfpkg\")\nvar refused = me == null\n");
    // Here the import is a statement, which is handled while the package compiles, so the refusal
    // makes the outer import fail too.
    write("first/loop.qxp", "package loop\nimport loop\n");
    write("first/pa.qxp", "package pa\nimport pb\nvar a = 1\n");
    write("first/pb.qxp", "package pb\nimport pa\nvar b = 2\n");
    // The path leaves the directory and enters it again. It names the same file with different
    // text, so comparing the written paths would miss the cycle.
    write("first/spelled.qxp", "package spelled\nvar me = context.source_import(\"" + dir("first") +
                                   "/../first/spelled.qxp\")\nvar refused = me == null\n");
    const struct {
        const char* name;
        std::string text;
        const char* refused;  // what the outer import sees of the inner one, or null when it fails
        std::size_t runs;     // files compiled in subcontexts
    } cases[] = {
        {"script importing its own file", "var ns = context.source_import(\"" + dir("self.qx") + "\")\n", "true",
         1},
        {"package importing itself at run time", "var ns = runtime.import(context, \"" + dir("first") +
                                                     "\", \"selfpkg\")\n",
         "true", 1},
        {"the same file by another spelling", "var ns = runtime.import(context, \"" + dir("first") +
                                                  "\", \"spelled\")\n",
         "true", 1},
        {"package importing itself while it compiles", "var ns = runtime.import(context, \"" + dir("first") +
                                                           "\", \"loop\")\n",
         nullptr, 1},
        {"two packages importing each other", "var ns = runtime.import(context, \"" + dir("first") + "\", \"pa\")\n",
         nullptr, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qx::collect_garbage(ctx);
        ctx = qx::create_context({});
        run(c.text);
        // The refused import adds no context. With pa and pb importing each other, pa and pb are
        // compiled and the return to pa is stopped, which makes 2.
        EXPECT_EQ(ctx->compiler->imported_contexts.size(), c.runs);
        // A null entry marks the rows in which the outer import itself fails, so ns has no members
        // to ask and must be null.
        if (c.refused) {
            EXPECT_EQ(text_of("ns.refused"), c.refused);
        } else {
            EXPECT_EQ(text_of("ns == null"), "true");
        }
    }
    // The import statement reports the cause.
    qx::collect_garbage(ctx);
    ctx = qx::create_context({});
    const std::string error = error_of([&] { run("import pa\n"); });
    // The message names pa.qxp, the file that was reached a second time, and not pb.qxp, which
    // asked for it.
    EXPECT_NE(error.find("pa.qxp\" is already in progress."), std::string::npos) << error;
    // Once an import has failed, the file imports again.
    write("first/pb.qxp", "package pb\nvar b = 2\n");
    qx::collect_garbage(ctx);
    ctx = qx::create_context({});
    // pb no longer imports pa after being rewritten, so the cycle is gone and pa has to load
    // normally.
    run("import pa\nvar a = pa.a\n");
    EXPECT_EQ(text_of("a"), "1");
}

}  // namespace

}  // namespace imports_test
