// What the compiler resolves: for a table of shapes, each name read of a
// compiled program with the scope it was fixed to (counted out from the
// innermost scope) or none (looked up by name). The script tests check that
// the fixed reads give what the lookup gives (they run both ways); this table
// checks that the shapes that must stay with the lookup do, and that the
// others are fixed at all.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "instance/gc.h"
#include "instance/instance.h"
#include "lexer/tokens.h"
#include "runtime/context.h"
#include "runtime/domain.h"
#include "statement/compiled/forms.h"
#include "statement/resolve/names.h"
#include "statement/statement.h"
#include "type_ext/create_context.h"

namespace name_resolution_test {

namespace {

using node = qx::expr_tree::node;

// Writes every identifier of the trees the statements evaluate, in the order
// the statements run, as name:depth, or name:- when looked up by name.
class fixed_reads final : public qx::binding_walk {
public:
    std::string text;

    void reads(const qx::expr_tree& tree) override { write(tree.root); }
    void reads_each_pass(const qx::expr_tree& tree) override { write(tree.root); }
    void defines(const qx::expr_tree& head) override { write(head.root); }
    void binds(const std::string&) override {}
    void binds_unknown() override {}
    void open_scope() override {}
    void close_scope() override {}
    void function_body(const std::vector<std::string>&, const qx::statement_list& body) override { runs(body); }
    void unmodelled(const qx::statement_list& body) override { runs(body); }

private:
    void write(const node* n) {
        if (!n || !n->data) return;
        qx::token_base* t = n->data;
        switch (t->type()) {
            case qx::token_types::id: {
                text += text.empty() ? "" : " ";
                text += static_cast<qx::token_id*>(t)->id.name + ":";
                text += n->fixed_depth == node::not_fixed ? "-" : std::to_string(n->fixed_depth);
                break;
            }
            case qx::token_types::expr:
                write(static_cast<qx::token_expr*>(t)->tree.root);
                break;
            case qx::token_types::arglist:
            case qx::token_types::array:
            case qx::token_types::parallel:
                for (const qx::expr_tree& e : static_cast<qx::token_tree_list*>(t)->trees) write(e.root);
                break;
            case qx::token_types::signal:
                write(n->left);
                write(n->right);
                break;
            default:
                break;
        }
    }
};

// every_scope: each block-like statement pushes its scope, as under the tree
// walk; else a body that binds no name runs in the scope around it.
std::string fixed(const std::string& program, bool every_scope = true) {
    auto ctx = qx::create_context({});
    std::string out;
    {
        std::istringstream in(program);
        qx::compiled::force_tree_walk(every_scope);
        ctx->instance->compile(in);
        qx::compiled::force_tree_walk(false);
        fixed_reads walk;
        walk.runs(ctx->instance->statements);
        out = walk.text;
    }
    qx::collect_garbage(ctx);
    return out;
}

TEST(NameResolution, ShapesFixedOrLookedUp) {
    if (qx::names_fixed_off()) GTEST_SKIP() << "names are looked up by name in this run";
    const struct {
        const char* program;
        const char* expected;
    } rows[] = {
        // Parameters and locals of the body and its blocks; definitions' names are bindings, not reads.
        {"function f(a)\nvar x = a\nif a\nvar y = x\nreturn y + a\nend\nend",
         "x:- a:0 a:0 y:- x:1 y:0 a:1"},
        // Globals and callers' variables read in a function stay with the lookup.
        {"var g = 1\nfunction f()\nreturn g + h\nend", "g:- g:- h:-"},
        // The program's own names, from its blocks.
        {"var g = 1\nif g\nvar k = g\nend", "g:- g:0 k:- g:1"},
        // A definition after the read in the same block: an earlier pass of a loop may have made it.
        {"function f(x)\nwhile x\nvar y = x\nvar x = 2\nend\nend", "x:- y:- x:- x:-"},
        {"function f(x)\nif x\nvar y = x\nvar x = 2\nend\nend", "x:0 y:- x:- x:-"},
        // The same read after the inner definition is the inner one.
        {"function f(x)\nif x\nreturn x\nend\nend", "x:0 x:1"},
        {"function f(x)\nif x\nvar x = 2\nif x\nreturn x\nend\nend\nend", "x:0 x:- x:0 x:1"},
        // A loop's condition and step read where the body's names may be there already.
        {"function f(n)\nwhile n\nvar n = 0\nend\nend", "n:- n:-"},
        {"function f(n)\nvar m = n\nwhile m\nm = 0\nend\nend", "m:- n:0 m:1 m:1"},
        {"function f(n)\nfor i = 0, i < n, ++i\nn = i\nend\nend", "i:- i:1 n:2 n:2 i:1 i:1"},
        {"function f(n)\nfor i = 0, i < n, ++i\nvar n = i\nend\nend", "i:- i:1 n:- n:- i:1 i:1"},
        {"function f()\nvar d = 0\nloop\nvar d = 1\nuntil d\nend", "d:- d:- d:-"},
        // foreach, try and catch bindings; switch cases are blocks.
        {"function f(s)\nforeach c in s\nif c\nreturn c\nend\nend\nend", "s:0 c:0 c:1"},
        {"function f()\ntry\nvar a = 1\nif a\nreturn a\nend\ncatch e\nif e\nreturn e\nend\nend\nend", "a:- a:0 a:1 e:0 e:1"},
        {"function f(v)\nswitch v\ncase 1\nreturn v\nend\nend\nend", "v:0 v:1"},
        // A block holding using or import may bind any name: nothing is fixed through it.
        {"namespace ns\nvar q = 1\nend\nfunction f(x)\nif x\nusing ns\nreturn x\nend\nend", "q:- x:0 x:-"},
        {"namespace ns\nvar q = 1\nend\nfunction f(x)\nusing ns\nif x\nreturn x\nend\nend", "q:- x:0 x:1"},
        // Members after . and -> are no names; the object is.
        {"function f(o)\nif o\nreturn o.x + o->y\nend\nend", "o:0 o:1 x:- o:1 y:-"},
        // A lambda's body and its parameters stay with the lookup (the lambda is a value here).
        {"function f(a)\nvar g = [](b) -> a + b\nif a\nreturn g(a)\nend\nend", "g:- a:0 g:1 a:1"},
        // Struct bodies keep the lookup; their member functions' own names are fixed, this among them.
        {"struct s\nvar v = 1\nvar w = v\nfunction m(k)\nvar t = this.v\nif k\nreturn t + k + this.v\nend\nend\nend",
         "v:- w:- v:- t:- this:0 v:- k:0 t:1 k:1 this:1 v:-"},
        // Structured and parallel definitions bind element by element.
        {"function f()\nvar (a, b) = {1, 2}\nvar c = a, d = c\nif d\nreturn a + d\nend\nend", "a:- b:- c:- a:0 d:- c:0 d:0 a:1 d:1"},
    };
    for (const auto& r : rows) EXPECT_EQ(fixed(r.program), r.expected) << r.program;
}

// Bodies that bind no name, and read no scope tag, member or call, push no
// scope: their reads count the scopes that are pushed.
TEST(NameResolution, BodiesWithoutScopesAreCountedOut) {
    if (qx::names_fixed_off()) GTEST_SKIP() << "names are looked up by name in this run";
    const struct {
        const char* program;
        const char* expected;
    } rows[] = {
        {"function f(x)\nif x\nreturn x\nend\nend", "x:0 x:0"},
        {"function f(a)\nvar x = a\nif a\nvar y = x\nreturn y + a\nend\nend", "x:- a:0 a:0 y:- x:1 y:0 a:1"},
        {"function f(x)\nif x\nvar x = 2\nif x\nreturn x\nend\nend\nend", "x:0 x:- x:0 x:0"},
        {"function f(x)\nif x\nreturn x\nelse\nvar y = x\nend\nend", "x:0 x:1 y:- x:1"},
        {"function f(n)\nvar m = n\nwhile m\nm = 0\nend\nend", "m:- n:0 m:0 m:0"},
        {"function f(n)\nfor i = 0, i < n, ++i\nn = i\nend\nend", "i:- i:0 n:1 n:1 i:0 i:0"},
        {"function f(n)\nfor i = 0, i < n, ++i\nvar n = i\nend\nend", "i:- i:1 n:- n:- i:1 i:1"},
        {"function f(n)\nloop\nn = n - 1\nuntil n < 0\nend", "n:0 n:0 n:0"},
        // A name defined after a loop without scope is not there yet when the loop reads it.
        {"function f(n)\nwhile n\nn = y\nend\nvar y = 0\nend", "n:0 n:0 y:- y:-"},
        // The scope tag, a member or a call in a body keep its scope.
        {"function f(x)\nif x\nreturn local.x\nend\nend", "x:0 x:-"},
        {"function f(o)\nif o\nreturn o.x\nend\nend", "o:0 o:1 x:-"},
        {"function f(g)\nif g\nreturn g()\nend\nend", "g:0 g:1"},
        // Only a body's own level counts: a definition in a nested body keeps that body's scope alone.
        {"function f(x)\nif x\nif x\nvar y = x\nend\nreturn x\nend\nend", "x:0 x:0 y:- x:1 x:0"},
    };
    for (const auto& r : rows) EXPECT_EQ(fixed(r.program, false), r.expected) << r.program;
}

// A read is fixed only as far out as the guard scopes below a stack's first
// reach (domain.h); a read further out stays with the lookup.
TEST(NameResolution, ReadsPastTheDepthLimitAreLookedUp) {
    if (qx::names_fixed_off()) GTEST_SKIP() << "names are looked up by name in this run";
    for (const std::size_t blocks : {qx::fixed_depth_limit - 1, qx::fixed_depth_limit}) {
        std::string program = "function f(a)\n", closing, expected;
        for (std::size_t i = 0; i < blocks; ++i) {
            program += "if a\n";
            closing += "end\n";
            expected += "a:" + std::to_string(i) + " ";
        }
        program += "return a\n" + closing + "end";
        expected += blocks < qx::fixed_depth_limit ? "a:" + std::to_string(blocks) : std::string("a:-");
        EXPECT_EQ(fixed(program), expected) << blocks << " blocks";
    }
}

}  // namespace

}  // namespace name_resolution_test
