// Member functions shared by every instance of a struct, and instances that take
// over the builder's scope: what a script sees must be what it saw when every
// instance carried its own copies.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "instance/eval.h"
#include "instance/gc.h"
#include "instance/instance.h"
#include "quenscript/value.h"
#include "runtime/context.h"
#include "runtime/structure.h"
#include "statement/struct_ns/member_function.h"
#include "type_ext/create_context.h"

namespace struct_members_test {

namespace {

using qx::any;
using qx::structure;

constexpr const char* program = R"(struct holder
    var v = 0
    function keep(x)
        v = x
        return v
    end
    function bump(step)
        v += step
        return v
    end
end
var shared = new holder
var own = new holder
var other = new holder
var n = 1
var s = "text"
var a = {1, 2}
link ln = n
constant c = 7
)";

// One run of the program in a context of its own; parse objects go with it.
class session {
public:
    session() {
        std::istringstream in(program);
        ctx->instance->compile(in);
        ctx->instance->interpret();
    }
    session(const session&) = delete;
    session& operator=(const session&) = delete;
    ~session() { qx::collect_garbage(ctx); }

    any eval(const std::string& text) { return qx::eval(ctx, text); }
    std::string text(const std::string& expr) {
        try {
            return eval(expr).to_string();
        } catch (const std::exception& e) {
            return e.what();
        }
    }
    // The record of an instance's member.
    any member(const char* instance, const char* name) {
        return eval(instance).const_val<structure>().scope->get_var(name);
    }
    qx::callable& callable_of(const char* instance, const char* name) {
        return member(instance, name).val<qx::callable>();
    }

private:
    std::shared_ptr<qx::context_type> ctx = qx::create_context({});
};

// What a call left behind, read before its session goes.
struct outcome {
    std::string result, kept;
    bool has_value = false, mark = false;
    int level = 0;
    bool operator==(const outcome&) const = default;
};

// Calls keep(arg) on an instance whose member runs the shared function, or on
// one given its own copy first (as the debugger does before flagging it): the
// general path to compare the shared one with.
outcome call_keep(const std::string& arg, bool own_copy) {
    session s;
    if (own_copy) {
        EXPECT_NE(qx::own_script_function(s.callable_of("own", "keep")), nullptr);
        EXPECT_NE(s.callable_of("own", "keep").func.target<qx::function>(), nullptr);
    } else {
        EXPECT_EQ(s.callable_of("shared", "keep").func.target<qx::function>(), nullptr);
    }
    outcome o;
    o.result = s.text(std::string(own_copy ? "own" : "shared") + ".keep(" + arg + ")");
    const any kept = s.member(own_copy ? "own" : "shared", "v");
    o.kept = kept.to_string();
    o.has_value = kept.has_value();
    if (o.has_value) {
        o.mark = kept.content->is_rvalue;
        o.level = kept.content->protect_level;
    }
    return o;
}

TEST(StructMembers, SharedFunctionCallsLikeAnOwnCopy) {
    const char* arguments[] = {
        "5",       "n",    "ln",    "c",          "s",   "a",    "move(n)", "{n, s}", "1.5 + n",
        "null",    "other", "other.bump", "'x'", "a[0]", "s + s", "-c",     "",       "1, 2",
    };
    for (const char* arg : arguments) {
        const outcome shared = call_keep(arg, false);
        const outcome own = call_keep(arg, true);
        EXPECT_EQ(shared, own) << arg << ": " << shared.result << " / " << own.result;
    }
}

TEST(StructMembers, InstancesStayDistinct) {
    session s;
    const struct {
        const char* expr;
        const char* expected;
    } rows[] = {
        // Each instance has member records of its own: callables equal only themselves.
        {"shared == other", "false"},
        {"shared == shared", "true"},
        {"shared.bump == shared.bump", "false"},
        {"{shared.bump(2), other.bump(3), shared.bump(1)}", "{2, 3, 3}"},
        {"clone(shared).bump(10)", "13"},
        {"shared.v", "3"},
        {"runtime.argument_count(shared.bump)", "1"},
        {"shared.bump = 1", "Rondo Error:E000J"},  // a member function is protected
    };
    for (const auto& r : rows) EXPECT_EQ(s.text(r.expr), r.expected) << r.expr;
    EXPECT_NE(s.member("shared", "bump").content, s.member("other", "bump").content);
    // ...which run one function object.
    EXPECT_EQ(qx::script_function_of(s.callable_of("shared", "bump")),
              qx::script_function_of(s.callable_of("other", "bump")));
}

TEST(StructMembers, OwnCopyKeepsItsFlagsToItself) {
    session s;
    qx::function* flagged = qx::own_script_function(s.callable_of("own", "bump"));
    ASSERT_NE(flagged, nullptr);
    flagged->mBreakpoint = true;
    const qx::function* shared = qx::script_function_of(s.callable_of("shared", "bump"));
    EXPECT_NE(flagged, shared);
    EXPECT_FALSE(shared->mBreakpoint);
    EXPECT_EQ(flagged->mDecl, shared->mDecl);
    // Asking again keeps the copy; copies of the instance copy it along.
    EXPECT_EQ(qx::own_script_function(s.callable_of("own", "bump")), flagged);
    const any twin = s.eval("clone(own)");
    const any& twin_bump = twin.const_val<structure>().scope->get_var("bump");
    EXPECT_NE(twin_bump.content, s.member("own", "bump").content);
    EXPECT_TRUE(qx::script_function_of(twin_bump.const_val<qx::callable>())->mBreakpoint);
    EXPECT_EQ(s.text("{own.bump(2), clone(own).bump(5), own.v}"), "{2, 7, 2}");
    // A native callable has no script function.
    EXPECT_EQ(qx::script_function_of(qx::callable{[](qx::args_type&) { return any(); }}), nullptr);
}

TEST(StructureScope, TakingTheMembersMatchesCopyingThem) {
    const qx::type_id id(typeid(structure), 1);
    auto fill = [](qx::domain_type& d, int rows) {
        for (int i = 0; i < rows; ++i) d.domain_add_var_local("m" + std::to_string(i), any::make<qx::numeric>(i));
        d.refuse_redefinition = true;
    };
    for (int rows : {0, 1, 5, 40}) {
        SCOPED_TRACE(rows);
        qx::domain_type a, b;
        fill(a, rows);
        fill(b, rows);
        std::vector<any> before;
        for (std::size_t i = 0; i < b.size(); ++i) before.push_back(b.slot(i));
        const any copied = any::make<structure>(id, "s", a);
        const any taken = any::make<structure>(id, "s", std::move(b));
        const qx::domain_type& c = *copied.const_val<structure>().scope;
        const qx::domain_type& t = *taken.const_val<structure>().scope;
        ASSERT_EQ(c.size(), t.size());
        for (const auto& [name, index] : c.entries()) {
            const std::uint64_t* other = t.find(name);
            ASSERT_NE(other, nullptr) << name;
            EXPECT_EQ(*other, index);
            EXPECT_EQ(t.slot(*other).content, before[index].content);  // the same records, not copies
        }
        EXPECT_EQ(c.refuse_redefinition, t.refuse_redefinition);
        EXPECT_FALSE(t.refuse_redefinition);
        EXPECT_EQ(b.size(), 0u);
        EXPECT_NE(t.identity(), b.identity());
        EXPECT_TRUE(copied == taken);
    }
}

}  // namespace

}  // namespace struct_members_test
