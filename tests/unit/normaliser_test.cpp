// Tree normaliser: unary operators, parallel lists, structured binding, the
// refused forms, declarations, member deduction inside struct bodies, lambdas.
#include <gtest/gtest.h>

#include "codegen/method.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "statement/function/lambda.h"
#include "compiler/compiler.h"
#include "compiler/normaliser/lambda.h"
#include "runtime/context.h"
#include "instance/instance.h"
#include "statement/function/definition.h"
#include "statement/function/function.h"
#include "support/expr_print.h"

namespace normaliser_test {

namespace {

using namespace qx;
using qx_test::print;

// What a lambda compiled into: its function value, read back.
struct lambda_view {
    std::string declaration;
    std::vector<std::string> names;
    std::string body;
    std::uint64_t line = 0;
    bool variadic = false;
    bool bind_self = false;
    bool bound = false;  // wrapped in a bound method (the body names "self")
    // The routine picked for this lambda when it was made; the tests compare it with call_rl,
    // call_el and call_vv, so a change in that choice shows even where the printed body stays the
    // same.
    function::call_routine call = nullptr;
};

// Gives back a default view for a null token, a token that is no value, or a callable that holds
// something other than a function, so a wrong result shows as unequal fields in the test. The
// texts and names are copied out, so the view may outlive the tree: view_of(tree_of("[](k) ->
// k").root->data) reads a temporary tree that lasts until the end of that full expression.
lambda_view view_of(const token_base* t) {
    lambda_view v;
    if (!t || t->get_type() != token_types::value) return v;
    qx_impl::any value = static_cast<const token_value*>(t)->data;
    EXPECT_GE(value.content->protect_level, 1);
    // A body that names "self" gives a method wrapped around the function. No object is attached
    // yet at this point, and the wrapper must not be marked foldable. Unwrapping it here lets the
    // code below read both kinds of lambda in the same way.
    if (value.is<object_method>()) {
        v.bound = true;
        EXPECT_FALSE(value.unsafe_val<object_method>().object.has_value());
        EXPECT_FALSE(value.unsafe_val<object_method>().foldable);
        value = value.unsafe_val<object_method>().method;
    }
    const callable& c = value.unsafe_val<callable>();
    EXPECT_EQ(c.kind, callable::plain);
    // The target is null when the callable holds another type. The view then keeps its empty
    // texts, though bound may already be set from the wrapper.
    const function* f = c.func.target<function>();
    if (!f) return v;
    v.declaration = f->mDecl;
    v.names = f->mArgs;
    // The body must have at least one statement. The first one supplies both the printed
    // expression and the line number.
    v.body = print(lambda_body_tree(f->mBody.front()));
    v.line = f->mBody.front()->line_num;
    v.variadic = f->mIsVargs;
    v.bind_self = f->mBindSelf;
    v.call = f->mCall;
    return v;
}

// The fixture gives each test a fresh context, compiler and instance, so names declared or
// switches changed in one test do not reach the next, and no test has to pop the name sets it
// pushes.
class NormaliserTest : public ::testing::Test {
protected:
    // Declared before the compiler because members are initialised in the order of their
    // declaration, and the compiler is built from this pointer.
    std::shared_ptr<context_type> context = std::make_shared<context_type>();
    compiler_type compiler{context};

    void SetUp() override {
        context->instance = std::make_shared<instance_type>(context, 64);
        // The compiler is not the context's own: fold through its instance by hand.
        compiler.folder = context->instance.get();
        // Shapes are the normaliser's own; folding has its own tests.
        compiler.disable_optimizer = true;
        // Lambdas are made by the function layer.
        compiler.make_lambda = qx::make_lambda_function;
    }

    void TearDown() override {
        // The folder is a plain pointer into the instance, so it is cleared before the instance is
        // released; the other order would leave it dangling for a moment.
        compiler.folder = nullptr;
        context->instance.reset();
        // Lambdas made statements; free them with the tokens.
        qx::collect_parse_objects();
    }

    // The values that folding reads, as opposed to names(), which holds what the compiler knows as
    // declared. A constant that is to be folded has to be entered in both, as
    // LambdaParametersAreNotFolded does.
    domain_manager& scopes() { return context->instance->scopes; }
    name_sets& names() { return compiler.names; }

    token_line lex(std::string_view text) {
        compiler_type::char_buff buff(text.begin(), text.end());
        token_line line;
        compiler.process_char_buff(buff, line, charset::utf8);
        return line;
    }

    expr_tree tree_of(std::string_view text) {
        expr_tree tree;
        compiler.build_expr(compiler_type::char_buff(text.begin(), text.end()), tree, charset::utf8);
        return tree;
    }

    std::string built(std::string_view text) { return print(tree_of(text).root); }

    // A declaration line: the leading word becomes its keyword, grouping inserts
    // the marker, and the rest of the line is parsed as one expression.
    std::string declared(std::string_view keyword, std::string_view rest) {
        token_line line = lex(rest);
        // The keyword has to stand in front while the brackets are processed, since that is the
        // step that reacts to it. The front token is dropped again before gen_tree, which is why
        // the expected texts hold the declared expression alone: "var" with "a = 1, b = 2" prints
        // as par[=(a, 1); =(b, 2)].
        line.push_front(new token_action(compiler_type::action_map.match(keyword)));
        compiler.process_brackets(line);
        compiler.kill_brackets(line, 1);
        line.pop_front();
        expr_tree tree;
        compiler.gen_tree(tree, line);
        return print(tree.root);
    }

    // Turns a throw into its message, so that tests compare the whole text, prefix included. When
    // nothing is thrown the result is "no error", which makes a missing refusal fail the
    // comparison. Exceptions not derived from std::exception pass through.
    template <class F>
    static std::string failure_of(F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no error";
    }
    std::string error_of(std::string_view text) {
        return failure_of([&] { built(text); });
    }

    // Opens a struct body declaring the members, then a member function's body.
    void enter_struct(std::initializer_list<std::string_view> members) {
        // Two sets are needed: the outer one carries the marker and the members, the inner one
        // stands for the function body. With the outer set alone the members would be in the
        // innermost set, and names found there are not rewritten to this access.
        names().push();
        names().declare(struct_marker);
        for (std::string_view m : members) names().declare(m);
        names().push();
    }
};

TEST_F(NormaliserTest, Table) {
    // Printed nodes read as operator(left, right), with _ for an absent left operand, which is
    // what tells neg from - and deref from *. Brackets around one item vanish, but around a list
    // they keep a par of their own: "(a, b), c" gives par[par[a; b]; c]. A list on the left of =
    // makes it bind, while a list on the right alone leaves =. In "a + b..." the expansion takes
    // b, not the sum.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"-x", "neg(_, x)"},
        {"a - b", "-(a, b)"},
        {"*p", "deref(_, p)"},
        {"a * *p", "*(a, deref(_, p))"},
        {"2 * -3", "*(2, neg(_, 3))"},
        {"-(a)", "neg(_, a)"},
        {"(a + b) * c", "*(+(a, b), c)"},
        {"a, b, c", "par[a; b; c]"},
        {"(a, b), c", "par[par[a; b]; c]"},
        {"a, (b, c)", "par[a; par[b; c]]"},
        {"(a, b) = (1, 2)", "bind(par[a; b], par[1; 2])"},
        {"a = (b, c)", "=(a, par[b; c])"},
        {"c ? (a) : (b)", "?(c, :(a, b))"},
        {"x[i + 1]", "access(x, +(i, 1))"},
        {"f(x, (y))", "call(f, args[x; y])"},
        {"{1, (2), -a}", "{1; 2; neg(_, a)}"},
        {"f(a...)", "call(f, args[expand[a]])"},
        {"f(a + b...)", "call(f, args[+(a, expand[b])])"},
        {"p->q", "->(p, q)"},
        {"!a", "!(_, a)"},
        {"new T", "new(_, T)"},
        {"gcnew T", "gcnew(_, T)"},
        {"typeid a", "typeid(_, a)"},
        {"&a", "&(_, a)"},
    };
    for (auto [text, expected] : cases) EXPECT_EQ(built(text), expected) << text;
}

TEST_F(NormaliserTest, RefusedForms) {
    // Several rows give a left operand to an operator that takes none, such as new, typeid, ! and
    // &. Others leave out a part the operator needs, such as the ":" branch of a choice, the value
    // of an assignment or the body of a lambda, or put a number where a member name belongs.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"a.(b)", "Compile Error: Wrong grammar for dot expression."},
        {"a.1", "Compile Error: Wrong grammar for dot expression."},
        {"a ? b", "Compile Error: Wrong grammar for choice expression."},
        {"x new y", "Compile Error: Wrong grammar for new expression."},
        {"x gcnew y", "Compile Error: Wrong grammar for gcnew expression."},
        {"a typeid b", "Compile Error: Wrong grammar for typeid expression."},
        {"a ! b", "Compile Error: Wrong grammar for not expression."},
        {"a & b", "Compile Error: Wrong grammar for addr expression."},
        {"p -> 1", "Compile Error: Wrong grammar for arrow expression."},
        {"x = ", "Compile Error: Wrong grammar for assign expression."},
        {"1(2)", "Compile Error: Unexpected grammar when building expression tree."},
        {"f(...)", "Compile Error: Wrong grammar for vargs expression."},
        {"f(...1)", "Compile Error: Wrong grammar for vargs expression."},
        {"[](a)", "Compile Error: Wrong grammar for lambda expression."},
    };
    for (auto [text, expected] : cases) EXPECT_EQ(error_of(text), expected) << text;
}

// The steps share one name set and build on each other: a and b from the first declaration are
// what the redefinition checks collide with, so the order matters.
TEST_F(NormaliserTest, DeclarationsGoToTheInnermostNameSet) {
    EXPECT_EQ(declared("var", "a = 1, b = 2"), "par[=(a, 1); =(b, 2)]");
    EXPECT_TRUE(names().declared_in_innermost("a"));
    EXPECT_TRUE(names().declared_in_innermost("b"));
    EXPECT_EQ(failure_of([&] { declared("var", "a = 3"); }), "Runtime Error: Redefinition of variable \"a\".");
    EXPECT_EQ(failure_of([&] { declared("constant", "b = 3"); }), "Runtime Error: Redefinition of variable \"b\".");

    // Each name inside the bracketed list is declared by itself, although the whole list is one
    // operand of bind.
    EXPECT_EQ(declared("var", "(c, d) = f()"), "bind(par[c; d], call(f, args[]))");
    EXPECT_TRUE(names().declared_in_innermost("d"));
    // A function declares its own name here but not its parameters, and the for line below leaves
    // its loop variable undeclared as well. Neither name may occupy the set around the statement.
    EXPECT_EQ(declared("function", "g(x, y)"), "call(g, args[x; y])");
    EXPECT_TRUE(names().declared_in_innermost("g"));
    EXPECT_FALSE(names().declared_in_innermost("x"));
    EXPECT_EQ(declared("for", "i = 0"), "=(i, 0)");
    EXPECT_FALSE(names().declared_in_innermost("i"));
    EXPECT_EQ(declared("import", "m1, m2"), "par[m1; m2]");
    EXPECT_TRUE(names().declared_in_innermost("m2"));

    // The refusal has a different prefix by keyword: var reports a runtime error, function a
    // compile error with the same wording. The bracketed p.q fails because each element of a
    // structured declaration must be a name.
    EXPECT_EQ(failure_of([&] { declared("var", "1"); }), "Runtime Error: Wrong grammar for variable declaration.");
    EXPECT_EQ(failure_of([&] { declared("var", "(p.q) = 1"); }), "Runtime Error: Wrong grammar for variable declaration.");
    EXPECT_EQ(failure_of([&] { declared("function", "1"); }), "Compile Error: Wrong grammar for variable declaration.");
    EXPECT_EQ(failure_of([&] { declared("var", "e = 1,"); }),
              "Compile Error: Unexpected grammar when building expression tree.");
}

TEST_F(NormaliserTest, MemberNamesInStructBodiesBecomeThisAccess) {
    enter_struct({"m", "n"});
    expr_tree tree = tree_of("m + x");
    EXPECT_EQ(print(tree.root), "+(.(this, m), x)");
    // The deduction mark: the "this" node keeps the member's own token below it.
    expr_tree::node* dot = tree.root->left;
    ASSERT_NE(dot->left->left, nullptr);
    EXPECT_EQ(dot->left->left->data, dot->right->data);
    // The mark tells a deduced access from a written one. Where a plain name is required, the
    // deduced one is reported as a collision with the member, while the written "this.m" below has
    // no mark and passes.
    EXPECT_EQ(failure_of([&] { compiler_type::try_fix_this_deduction(dot); }),
              "Compile Error: Symbol collision with structure member \"m\".");
    expr_tree written = tree_of("this.m");
    EXPECT_NO_THROW(compiler_type::try_fix_this_deduction(written.begin()));

    // A name to the right of a dot belongs to the object on the left, so it stays as it is even
    // though m is also a member here. Call arguments are ordinary expressions and are rewritten.
    EXPECT_EQ(built("x.m"), ".(x, m)");
    EXPECT_EQ(built("f(n)"), "call(f, args[.(this, n)])");
    // A name declared in the innermost set is never rewritten; var names are kept.
    EXPECT_EQ(declared("var", "n = m"), "=(n, .(this, m))");
    EXPECT_EQ(built("n"), "n");
    // Lambda bodies keep names, but a comma list's first pass deduces them.
    EXPECT_EQ(view_of(tree_of("[]() -> m").root->data).body, "m");
    EXPECT_EQ(view_of(tree_of("[]() -> (m, x)").root->data).body, "par[.(this, m); x]");
    EXPECT_EQ(error_of("[](m) -> 1"), "Compile Error: Symbol collision with structure member \"m\".");
}

TEST_F(NormaliserTest, StructBodyItselfKeepsItsMemberNames) {
    // A single push leaves the struct's own set innermost, as it is while the member definitions
    // themselves are read, so m + 1 keeps its plain name.
    names().push();
    names().declare(struct_marker);
    names().declare("m");
    EXPECT_EQ(built("m + 1"), "+(m, 1)");
    // Now m is in both the struct's set and the block's set. The lookup from the third set must
    // stop at the nearer one, which has no struct marker; going on to the outer set would turn m
    // into this access.
    names().push();
    names().declare("m");  // shadowed in an inner block
    names().push();
    EXPECT_EQ(built("m"), "m");
}

TEST_F(NormaliserTest, LambdasBecomeFunctionValues) {
    expr_tree assigned = tree_of("f = [](a, b) -> a + b");
    lambda_view v = view_of(assigned.root->right->data);
    EXPECT_EQ(v.declaration, "function [lambda](a, b)");
    EXPECT_EQ(v.names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(v.body, "+(a, b)");
    EXPECT_EQ(v.line, 1u);
    EXPECT_FALSE(v.variadic);
    EXPECT_FALSE(v.bound);
    // These cases settle which routine goes with which form: call_rl for fixed parameters, call_el
    // below for none at all, and call_vv for a variadic list.
    EXPECT_EQ(v.call, &function::call_rl);

    v = view_of(tree_of("[]() -> self.x").root->data);
    EXPECT_EQ(v.declaration, "function [lambda](self)");
    // The body names self and the list does not, so the parameter is added and the function is
    // wrapped as a bound method. The object then arrives as an ordinary argument, which is why
    // bind_self stays false.
    EXPECT_EQ(v.names, (std::vector<std::string>{"self"}));
    EXPECT_TRUE(v.bound);
    EXPECT_FALSE(v.bind_self);

    v = view_of(tree_of("[]() -> 1").root->data);
    EXPECT_EQ(v.declaration, "function [lambda]()");
    EXPECT_EQ(v.call, &function::call_el);

    v = view_of(tree_of("[](x) -> f(self)").root->data);
    EXPECT_EQ(v.names, (std::vector<std::string>{"x"}));  // call arguments are not searched
    EXPECT_FALSE(v.bound);

    // A variadic lambda gets no "self" parameter; it binds argument 0 only when its body names self.
    v = view_of(tree_of("[](...a, b) -> self").root->data);
    // The dots set the variadic flag and are not kept in the name; fixed parameters may follow the
    // variadic one.
    EXPECT_EQ(v.names, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(v.variadic);
    EXPECT_TRUE(v.bound);
    EXPECT_TRUE(v.bind_self);
    EXPECT_EQ(v.call, &function::call_vv);
    v = view_of(tree_of("[](...a) -> a").root->data);
    EXPECT_FALSE(v.bind_self);
    EXPECT_FALSE(v.bound);
}

// Parameter names are never folded, even when they name constants.
TEST_F(NormaliserTest, LambdaParametersAreNotFolded) {
    // The fixture turns folding off, so this test has to turn it on before k can be replaced by
    // its value.
    compiler.disable_optimizer = false;
    scopes().add_buildin_var("k", qx_impl::any::make_protect<numeric>(std::int64_t{5}));
    names().declare("k");
    EXPECT_EQ(built("k + 1"), "6");
    // If k were folded here, the parameter list would hold 5 in place of a name and be refused as
    // an unexpected element, as "[](1) -> 1" is.
    EXPECT_EQ(view_of(tree_of("[](k) -> k").root->data).names, (std::vector<std::string>{"k"}));
    // Folding is suspended for the parameter list and must be resumed afterwards. The call below
    // confirms it, since its argument k becomes 5 again.
    EXPECT_FALSE(compiler.suspend_optimizer);
    EXPECT_EQ(built("f(k)"), "call(f, args[5])");
}

TEST_F(NormaliserTest, LambdaParameterErrors) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"[](a, a) -> 1", "Compile Error: Redefinition of function argument."},
        {"[](x, ...a) -> 1", "Compile Error: Redefinition of function argument(Multi-define of vargs)."},
        {"[](1) -> 1", "Compile Error: Unexpected element in function argument list."},
        {"[](a + b) -> 1", "Compile Error: Unexpected element in function argument list."},
        {"[](self) -> self", "Runtime Error: Overwrite the default argument \"self\"."},
        {"[](a) ->", "Compile Error: Wrong grammar for lambda expression."},
    };
    for (auto [text, expected] : cases) {
        EXPECT_EQ(error_of(text), expected) << text;
        // The flag has to be cleared when the parameter list throws too, because the next row goes
        // through the same compiler and would otherwise start in parameter mode.
        EXPECT_FALSE(compiler.in_lambda_args) << text;
    }
    // Done last, since this compiler can make no lambdas afterwards. The missing maker must be
    // reported as an error, not called.
    compiler.make_lambda = nullptr;
    EXPECT_EQ(error_of("[]() -> 1"), "Internal Error: Lambda functions are not available.");
}

TEST_F(NormaliserTest, FindIdRef) {
    // The search compares whole names, so "selfish" does not match. It goes into array elements
    // and both sides of a dot, but not into call arguments, even those of a call on a call's
    // result as in "g(1)(self)". This is the rule that decides whether a lambda gets bound.
    const std::pair<std::string_view, bool> cases[] = {
        {"self", true}, {"self.x + 1", true}, {"a.self", true}, {"f(self)", false},
        {"{1, self}", true}, {"x", false}, {"selfish", false}, {"g(1)(self)", false},
    };
    for (auto [text, expected] : cases) {
        expr_tree tree = tree_of(text);
        EXPECT_EQ(compiler_type::find_id_ref(tree.begin(), "self"), expected) << text;
    }
    // A default iterator stands for an empty tree and must give false without being read.
    EXPECT_FALSE(compiler_type::find_id_ref({}, "self"));
}

TEST_F(NormaliserTest, WorksWithoutAnInstance) {
    // No context, folder or lambda maker is set. With no struct marker among its names, m stays a
    // plain name, and building the tree must not need an instance.
    compiler_type bare;
    expr_tree tree;
    const std::string text = "m + x";
    bare.build_expr(compiler_type::char_buff(text.begin(), text.end()), tree, charset::utf8);
    EXPECT_EQ(print(tree.root), "+(m, x)");
}

}  // namespace

}  // namespace normaliser_test
