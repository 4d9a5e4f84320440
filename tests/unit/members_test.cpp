// Member reads as the value of an assignment (t = o.m, t = p->m, t = this.m)
// and member calls (o.m(...), p->m(...), this.m(...)) run compiled, on the
// records a loop found, and through the member call site's handler. Each case
// runs in a fresh program both so and by the reference (the tree walk, members
// looked up by name), once and in a loop, at the top level, in a function and
// in a method of a plain and of an inherited structure; every run must leave
// the same: the answer or the error, the log of the script code run, and the
// values, marks and protection of the variables and of the instances' members.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <sstream>
#include <string>

#include "instance/gc.h"
#include "instance/instance.h"
#include "runtime/context.h"
#include "runtime/layout.h"
#include "runtime/structure.h"
#include "statement/compiled/forms.h"
#include "support/compiled_both_ways.h"
#include "support/snippet_run.h"
#include "type_ext/create_context.h"

namespace members_test {

namespace {

using namespace qx;

// BODY is the case, run by in_function(k) and by in_method(k) of either
// structure; o, c (of the child), q (of another structure),
// lo linked to o, mo moved, and pointers p and pc to o and c.
const char* const program = R"(var log = ""
var t = 0
var u = "u"
link lt = t
constant ct = 5
struct plain
    var v = 1
    var f = 2.5
    var s = "p"
    var flag = true
    var none = null
    var fn = [](x) -> x * 2
    function m()
        log += "m"
        return v
    end
    function twice(x)
        log += "t" + to_string(x)
        return x * 2 + v
    end
    function rebind()
        v = "rebound"
        return this.v
    end
    function in_method(k)
        BODY
    end
    function down(n)
        return this.down(n + 1)
    end
    function spin()
        return this.spin()
    end
end
struct child extends plain
    var w = 3
    function m() override
        log += "cm"
        return w
    end
end
struct other
    var pad = 0
    var v = "other v"
    var w = 4.5
    function m()
        log += "om"
        return pad
    end
end
var o = new plain
var c = new child
var q = new other
link lo = o
var mo = new plain
move(mo)
var p = &o
var pc = &c
var objs = {o, q, c, o, q}
function in_function(k)
    BODY
end
)";

std::string with_body(const std::string& body) {
    std::string text = program;
    for (std::size_t at; (at = text.find("BODY")) != std::string::npos;) text.replace(at, 4, body);
    return text;
}

void describe_members(domain_manager& scopes, const char* name, std::ostream& os) {
    const any& v = scopes.get_var(name);
    if (!v.is<structure>()) {
        os << "; " << name << " " << qx_test::compiled_both_ways::describe(v);
        return;
    }
    const domain_type& members = *v.const_val<structure>().scope;
    for (const auto& [member, index] : members.entries()) {
        const any& m = members.slot(index);
        os << "; " << name << "." << member << " " << (m.is<callable>() ? "callable" : m.to_string()) << " "
           << qx_test::marks(m);
    }
}

// Runs the program with body, then the call; change (when given) acts on the
// program's values in between, as native code may.
std::string outcome(const std::string& body, const std::string& call, bool reference,
                    void (*change)(domain_manager&) = nullptr) {
    compiled::force_tree_walk(reference);
    set_member_layouts_off(reference);
    std::shared_ptr<context_type> ctx = create_context({});
    std::ostringstream os;
    try {
        std::istringstream in(with_body(body));
        ctx->instance->compile(in);
        ctx->instance->interpret();
        if (change) change(ctx->instance->scopes);
        expr_tree tree;
        std::deque<char> buf(call.begin(), call.end());
        ctx->compiler->build_expr(buf, tree, charset::utf8);
        const any answer = ctx->instance->parse_expr(tree.root);
        os << answer.to_string() << " " << qx_test::marks(answer);
    } catch (const std::exception& e) {
        os << e.what();
    } catch (const lang_error& e) {
        os << "lang_error " << e.message;
    }
    compiled::force_tree_walk(false);
    set_member_layouts_off(false);
    domain_manager& scopes = ctx->instance->scopes;
    os << "; log " << scopes.get_var("log").to_string();
    for (const char* name : {"t", "u", "lt", "ct"}) os << "; " << name << " " << qx_test::compiled_both_ways::describe(scopes.get_var(name));
    for (const char* name : {"o", "c", "q", "mo"}) describe_members(scopes, name, os);
    collect_garbage(ctx);
    return os.str();
}

// The body run once and in a loop, from a function and from methods of both
// structures; each way compared with the reference.
void compare(const std::string& body, void (*change)(domain_manager&) = nullptr) {
    const std::string looped = "for i = 0, i < 3, ++i\n" + body + "\nend\nreturn t";
    for (const std::string& b : {body + "\nreturn t", looped})
        for (const char* call : {"in_function(2)", "o.in_method(2)", "c.in_method(2)", "p->in_method(2)"})
            EXPECT_EQ(outcome(b, call, false, change), outcome(b, call, true, change)) << body << " by " << call;
}

// Reads of every kind of member value, through this, names and pointers.
TEST(MemberReads, AssignedReadsLeaveWhatTheReferenceLeaves) {
    const char* cases[] = {
        // the value kinds of a member, and a member function (read as a bound method)
        "t = o.v", "t = o.f", "t = o.s", "t = o.flag", "t = o.none", "t = o.fn", "t = o.m", "t = o.missing",
        // through this, a pointer, an inherited member, another structure
        "t = this.v", "t = this.w", "t = this.m", "t = p->v", "t = pc->w", "t = pc->v", "t = c.v", "t = q.v",
        "t = q.w",
    };
    for (const char* c : cases) compare(c);
}

// The same for objects and targets of each kind, and members rebound meanwhile.
TEST(MemberReadKinds, AssignedReadsLeaveWhatTheReferenceLeaves) {
    const char* cases[] = {
        // linked, moved and temporary objects
        "t = lo.v", "t = mo.v", "t = (o).v", "t = (new plain).v",
        // targets of each kind: linked, constant, a text, a local
        "lt = o.v", "ct = o.v", "u = o.v", "u = o.s", "var x = 0\nx = this.f\nt = x", "t = o.flag\nt = o.v",
        // objects that are no instances, and the wrong operator
        "t = t.v", "t = u.size", "t = p.v", "t = o->v", "t = objs->v", "var n = null\nt = n.v",
        // one site meeting instances of several structures in turn
        "foreach x in objs\nt = x.v\nlog += to_string(t)\nend",
        "foreach x in objs\nvar r = &x\nt = r->v\nlog += to_string(t)\nend",
        // the member rebound, replaced by a function and back, while the loop runs
        "t = o.v\no.v = t + 1", "t = o.v\no.v = [](x) -> x\nt = o.v\no.v = 7", "o.v = o.m\nt = o.v",
        "t = this.v\nthis.v = \"s\"", "t = this.rebind()\nt = this.v", "t = o.v\no = q", "t = p->v\np = &q",
    };
    for (const char* c : cases) compare(c);
}

// Member reads inside compiled expressions: arithmetic, conditions, compound
// steps and elements.
TEST(MemberExprs, CompiledReadsLeaveWhatTheReferenceLeaves) {
    const char* cases[] = {
        "t = o.v + 1", "t = this.v * this.f", "t = p->f - pc->w", "t = o.s + 1", "t = -o.v", "t = o.v / 0",
        "t += o.v", "t -= this.f", "t *= q.v", "u += o.s", "t = (p->v < k) && this.flag", "t = !o.flag",
        "if this.flag\nt = 1\nend", "if o.v < k\nt = 2\nend", "if o.s\nt = 3\nend", "if !pc->flag || o.v\nt = 4\nend",
        "while t < this.w + 5\n++t\nend", "var a = {1, 2, 3}\nt = a[o.v]", "var a = {1, 2, 3}\na[this.v] = p->f\nt = a[1]",
        "t = o.v + o.m", "t = o.none + 1", "t = t.v + 1", "t = p.v + 1", "t = o.v + o.missing",
        "foreach x in objs\nt += x.w\nend", "t = o.v + 1\no.v = [](x) -> x\nt = o.v + 1",
    };
    for (const char* c : cases) compare(c);
}

// A member bound later in one instance only: the other instances keep their
// layout, the changed one is read by name.
TEST(MemberReads, AMemberAddedToOneInstance) {
    auto add = +[](domain_manager& scopes) {
        scopes.get_var("c").val<structure>().scope->domain_add_var_local("extra", any::make<numeric>(9));
    };
    for (const char* c : {"t = c.extra", "t = this.extra", "t = c.w", "t = o.v\nt = c.v", "t = pc->extra",
                          "t = c.m()\nt = o.m()", "foreach x in {o, c, o, c}\nt = x.twice(k)\nend"})
        compare(c, add);
}

TEST(MemberCalls, CallsLeaveWhatTheReferenceLeaves) {
    const char* cases[] = {
        "t = o.m()", "t = c.m()", "t = this.m()", "t = p->m()", "t = pc->m()", "t = o.twice(k)",
        "t = this.twice(this.v)", "t = c.twice(o.m())", "t = lo.m()", "t = mo.m()", "t = q.m()",
        "t = (new child).m()", "t = o.fn(3)", "t = o.missing()", "t = t.m()", "t = o.m(1)", "t = o.twice()",
        // one site, instances of several structures in turn
        "foreach x in objs\nt = x.m()\nend", "foreach x in objs\nvar r = &x\nt = r->m()\nend",
        // the receiver or the member rebound by the call or its arguments
        "t = o.twice(o = q)", "t = o.rebind()", "o.v = [](x) -> x + 1\nt = o.v(1)\no.v = 1",
        "t = this.rebind()\nt = this.m()",
        // one site with one argument, plain and derived instances in turn (the
        // inherited member reads the derived instance's members)
        "foreach x in {o, c, o, c}\nt = x.twice(k)\nend", "t = c.twice(k) + o.twice(t)",
        "foreach x in objs\nt = x.twice(1)\nend",
    };
    for (const char* c : cases) compare(c);
}

// A method calling itself until the stack runs out, with arguments through
// this and without through a pointer: the same error at the same statement.
// Each run unwinds thousands of frames: one run a case, each way.
TEST(MemberCalls, RecursionPastTheStack) {
    const char* cases[][2] = {{"t = this.down(k)\nreturn t", "c.in_method(2)"},
                              {"t = p->spin()\nreturn t", "in_function(2)"}};
    for (const auto& [body, call] : cases) {
        const std::string fast = outcome(body, call, false);
        EXPECT_NE(fast.find("Stack overflow."), std::string::npos) << fast;
        EXPECT_EQ(fast, outcome(body, call, true)) << body << " by " << call;
    }
}

// A member function replaced on one instance by a value: the other instances
// keep calling theirs.
TEST(MemberCalls, AMethodReplacedOnOneInstance) {
    auto replace = +[](domain_manager& scopes) {
        domain_type& members = *scopes.get_var("o").val<structure>().scope;
        members.domain_add_var_local("m", any::make<std::string>("no longer a function"));
    };
    for (const char* c : {"t = o.m()", "t = c.m()", "foreach x in objs\nt = x.m()\nend", "t = o.m"})
        compare(c, replace);
}

}  // namespace

}  // namespace members_test
