// Instances of a struct whose body binds only literals and member functions are
// filled from the layout learned on the first one, without the builder's scope.
// Each body below is built both ways (member layouts on, and off: the general
// builder for every instance) and must leave the same members, in the same
// order, with the same values, marks and sharing; the error texts must agree.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "instance/gc.h"
#include "instance/instance.h"
#include "quenscript/shared_scalars.h"
#include "quenscript/value.h"
#include "runtime/context.h"
#include "runtime/domain.h"
#include "runtime/layout.h"
#include "runtime/structure.h"
#include "runtime/type.h"
#include "statement/statement.h"
#include "statement/struct_ns/member_function.h"
#include "statement/struct_ns/struct_builder.h"
#include "type_ext/create_context.h"

namespace struct_build_plan_test {

namespace {

using namespace qx;

// No debugger watches the body in these runs (a host without one clears the hook).
struct hook_off {
    hook_off() : was(step_hook_armed.exchange(false)) {}
    ~hook_off() { step_hook_armed.store(was); }
    hook_off(const hook_off&) = delete;
    hook_off& operator=(const hook_off&) = delete;
    bool was;
};

// A program for one run, released at the end of the scope (after the values the
// test took from it, declared later, are gone).
struct released_program {
    std::shared_ptr<context_type> ctx = create_context({});
    released_program() = default;
    released_program(const released_program&) = delete;
    released_program& operator=(const released_program&) = delete;
    ~released_program() { collect_garbage(ctx); }
    void compile_and_run(const std::string& program) {
        std::istringstream in(program);
        ctx->instance->compile(in);
        ctx->instance->interpret();
    }
};

struct layouts_mode {
    explicit layouts_mode(bool off) { set_member_layouts_off(off); }
    ~layouts_mode() { set_member_layouts_off(false); }
    layouts_mode(const layouts_mode&) = delete;
    layouts_mode& operator=(const layouts_mode&) = delete;
};

std::string marks(const any& v) {
    if (!v.content) return "none";
    std::ostringstream os;
    os << v.content->is_rvalue << v.content->protect_level;
    return os.str();
}

// Each member of an instance: name, type, text (a callable by the function it
// runs), marks, and whether the other instance holds the same record.
std::string members_of(const any& value, const any& other) {
    if (!value.is<structure>()) return "not an instance: " + qx::type(value);
    const domain_type& d = *value.const_val<structure>().scope;
    const domain_type& o = *other.const_val<structure>().scope;
    std::ostringstream os;
    for (const auto& [name, index] : d.entries()) {
        const any& v = d.slot(index);
        os << name << "@" << index << ":" << qx::type(v) << "=";
        if (v.is<callable>())
            os << "fn" << (script_function_of(v.const_val<callable>()) ? "" : "?")
               << v.const_val<callable>().kind;
        else
            os << v.to_string();
        // Whole floats print as integers do: the kind and the holder tell them apart.
        if (v.is<numeric>())
            os << (v.const_val<numeric>().is_integer ? "i" : "f")
               << (qx_impl::shared_scalars<numeric>::owns(v.content->data) ? "s" : "p");
        if (v.is<bool>()) os << (qx_impl::shared_scalars<bool>::owns(v.content->data) ? "s" : "p");
        os << " " << marks(v);
        const std::uint64_t* j = o.find(name);
        os << (j && o.slot(*j).content == v.content ? " shared" : " own") << "; ";
    }
    return os.str();
}

struct outcome {
    std::string text;
    bool built_alike = false;
};

// Runs the program, which makes `a` and `b` (after `warm` instances made and
// dropped), and reports the members of both; or the error text. Built alike:
// S learned a plan, which builds every instance after the first.
outcome run(const std::string& program) {
    outcome out;
    released_program p;
    std::shared_ptr<context_type>& ctx = p.ctx;
    try {
        p.compile_and_run(program);
        const any a = ctx->instance->scopes.get_var("a");
        const any b = ctx->instance->scopes.get_var("b");
        out.text = members_of(a, b) + "| " + members_of(b, a);
        const any type = ctx->instance->scopes.get_var("S");
        const auto* builder = type.const_val<type_t>().constructor.target<struct_builder>();
        out.built_alike = builder && builder->mPlan->get() != nullptr;
    } catch (const std::exception& e) {
        out.text = std::string("error: ") + e.what();
    } catch (const lang_error& e) {
        out.text = "lang_error: " + e.message;
    }
    return out;
}

struct row {
    const char* body;
    bool alike;  // whether the layouts-on run must build instances alike
};

const row rows[] = {
    {"var n = 1\nvar f = 2.5\nvar s = \"x\"\nvar t = true\nvar z = null", true},
    {"var list = {1, 2}\nlink shared = {3}\nlink one = 4", true},
    {"function m()\n return 1\nend\nvar after = 2\nfunction finalize()\nend", true},
    {"var only = 5", true},
    // Numbers in and out of the shared range, booleans, a constant literal.
    {"var big = 123456789\nvar neg = -3\nvar no = false\nvar half = 0.5\nlink fixed = 2", true},
    {"var folded = 1 + 2 * 3", true},  // the compiler folds it to a literal
    {"function only()\n return 0\nend", true},
    // Not alike: an initialiser reads a name, a constant, a parallel line, a list.
    {"var a1 = 1\nvar b1 = a1 + 1", false},
    {"var g = global_value", false},
    {"constant c = 3\nvar d = 4", false},
    {"var p = 1, q = 2", false},
    {"var fresh = {global_value}", false},
    {"var v = 1\nfunction initialize()\n v = 2\nend", false},
};

std::string program_for(const row& r, int warm) {
    std::string p = "var global_value = 7\nstruct S\n";
    p += r.body;
    p += "\nend\nfor i = 0, i < " + std::to_string(warm) + ", ++i\n var w = new S\nend\nvar a = new S\nvar b = new S\n";
    return p;
}

// Each row's program run by the general builder (layouts off) and with plans:
// the same instances, built alike by a plan where the row says so.
template <class Rows, class Program, class Run>
void check_both_ways(const Rows& rows, Program program_of, Run run_program) {
    hook_off hook;
    for (const auto& r : rows)
        for (int warm : {0, 1, 3}) {
            const std::string program = program_of(r, warm);
            outcome general;
            {
                layouts_mode off(true);
                general = run_program(program);
            }
            const outcome planned = run_program(program);
            EXPECT_EQ(planned.text, general.text) << program;
            EXPECT_FALSE(general.built_alike) << program;
            EXPECT_EQ(planned.built_alike, r.alike) << program;
            EXPECT_EQ(general.text.find("error"), std::string::npos) << program << general.text;
        }
}

TEST(StructBuildPlan, BodiesBuildTheSameBothWays) { check_both_ways(rows, program_for, run); }

// Which members of an instance are the records its parent instance holds under
// the same name (the builder shares them), and what "parent" is.
std::string inherited_of(const any& value) {
    if (!value.is<structure>()) return "";
    const domain_type& d = *value.const_val<structure>().scope;
    const std::uint64_t* at = d.find("parent");
    if (!at || !d.slot(*at).is<structure>()) return "no parent";
    const any& parent = d.slot(*at);
    const domain_type& p = *parent.const_val<structure>().scope;
    std::ostringstream os;
    os << "parent " << parent.const_val<structure>().name << " " << marks(parent) << ":";
    for (const auto& [name, index] : d.entries()) {
        const std::uint64_t* j = p.find(name);
        if (j && p.slot(*j).content == d.slot(index).content) os << " " << name;
    }
    return os.str();
}

struct derived_row {
    const char* parent_body;
    const char* body;
    bool three_levels;  // the parent has a parent of its own
    bool alike;
};

const derived_row derived_rows[] = {
    {"var x = 1\nfunction f()\n return 1\nend", "var y = 2\nfunction f() override\n return 2\nend", false, true},
    {"var x = 1\nfunction f()\n return 1\nend", "var y = 2\nfunction f() override\n return 2\nend", true, true},
    {"var x = \"s\"\nvar t = true", "", true, true},
    {"var x = 1", "function g()\n return 3\nend\nvar z = 0.5\nlink w = {1}", false, true},
    // The parent built by the general builder every time.
    {"var x = global_value", "var y = 2", true, true},
    // Not alike: an initialiser reads a name, an inherited initialize.
    {"var x = 1", "var y = x + 1", false, false},
    {"var x = 1\nfunction initialize()\n x = 2\nend", "var y = 2", false, false},
};

std::string derived_program(const derived_row& r, int warm) {
    std::string p = "var global_value = 7\nstruct G\n var g = 0\n function gf()\n  return 0\n end\nend\nstruct P";
    if (r.three_levels) p += " extends G";
    p += "\n";
    p += r.parent_body;
    p += "\nend\nstruct S extends P\n";
    p += r.body;
    p += "\nend\nfor i = 0, i < " + std::to_string(warm) + ", ++i\n var w = new S\nend\nvar a = new S\nvar b = new S\n";
    return p;
}

outcome run_derived(const std::string& program) {
    outcome out = run(program);
    released_program p;
    std::shared_ptr<context_type>& ctx = p.ctx;
    try {
        p.compile_and_run(program);
        out.text += " | " + inherited_of(ctx->instance->scopes.get_var("a")) + " | " +
                    inherited_of(ctx->instance->scopes.get_var("b"));
    } catch (const std::exception& e) {
        out.text += std::string(" error: ") + e.what();
    }
    return out;
}

// Structs with a parent: the parent's members first, shared with the parent
// instance, "parent" protected, members of the same name overridden; built by
// a plan when the body allows, the same as the general builder builds them.
TEST(StructBuildPlan, DerivedBodiesBuildTheSameBothWays) {
    check_both_ways(derived_rows, derived_program, run_derived);
}

// A name added to one derived instance, or to its parent instance, is seen by
// no instance made after.
TEST(StructBuildPlan, NameAddedToOneDerivedInstance) {
    hook_off hook;
    released_program p;
    std::shared_ptr<context_type>& ctx = p.ctx;
    std::istringstream in(
        "struct P\n var x = 1\nend\nstruct S extends P\n var y = 2\nend\nvar w = new S\nvar a = new S\n");
    ctx->instance->compile(in);
    ctx->instance->interpret();
    const type_t& type = ctx->instance->scopes.get_var("S").const_val<type_t>();
    const any a = ctx->instance->scopes.get_var("a");
    domain_type& da = *a.const_val<structure>().scope;
    da.domain_add_var_local("z", any::make<std::string>("added"));
    da.get_var("parent").const_val<structure>().scope->domain_add_var_local("q", any::make<numeric>(1));
    for (int i = 0; i < 3; ++i) {
        const any b = type.constructor();
        const domain_type& db = *b.const_val<structure>().scope;
        EXPECT_EQ(db.size(), 3u);
        EXPECT_FALSE(db.contains("z"));
        EXPECT_FALSE(db.get_var("parent").const_val<structure>().scope->contains("q"));
        EXPECT_TRUE(db.shares_identity());
        EXPECT_EQ(db.get_var("x").content, db.get_var("parent").const_val<structure>().scope->get_var("x").content);
    }
    const auto* builder = type.constructor.target<struct_builder>();
    ASSERT_NE(builder, nullptr);
    EXPECT_NE(builder->mPlan->get(), nullptr);
}

// Instances built alike share their layout until one gets a name of its own.
TEST(StructBuildPlan, NameAddedToOneInstance) {
    hook_off hook;
    released_program p;
    std::shared_ptr<context_type>& ctx = p.ctx;
    std::istringstream in("struct S\n var x = 1\n var y = 2\nend\nvar w = new S\nvar a = new S\nvar b = new S\n");
    ctx->instance->compile(in);
    ctx->instance->interpret();
    const any a = ctx->instance->scopes.get_var("a");
    const any b = ctx->instance->scopes.get_var("b");
    domain_type& da = *a.const_val<structure>().scope;
    domain_type& db = *b.const_val<structure>().scope;
    ASSERT_TRUE(da.shares_identity());
    ASSERT_EQ(da.identity(), db.identity());
    da.domain_add_var_local("z", any::make<std::string>("added"));
    EXPECT_FALSE(da.shares_identity());
    EXPECT_NE(da.identity(), db.identity());
    EXPECT_EQ(da.size(), 3u);
    EXPECT_EQ(db.size(), 2u);
    EXPECT_FALSE(db.contains("z"));
    EXPECT_TRUE(db.shares_identity());
    // Another instance made after still has the body's members alone.
    const any c = ctx->instance->scopes.get_var("S").const_val<type_t>().constructor();
    const domain_type& dc = *c.const_val<structure>().scope;
    EXPECT_EQ(dc.size(), 2u);
    EXPECT_EQ(dc.identity(), db.identity());
}

// A released instance's scope, emptied, serves the next instance built alike:
// the new one gets the body's values, never what the released one held; a scope
// still shared (a shadow kept alive) is never taken.
TEST(StructBuildPlan, ReleasedScopesServeNewInstances) {
    hook_off hook;
    released_program p;
    std::shared_ptr<context_type>& ctx = p.ctx;
    std::istringstream in("struct S\n var x = 1\n var s = \"t\"\nend\nvar first = new S\n");
    ctx->instance->compile(in);
    ctx->instance->interpret();
    const type_t& type = ctx->instance->scopes.get_var("S").const_val<type_t>();
    const domain_type* first = nullptr;
    {
        any a = type.constructor();
        domain_type& d = *a.const_val<structure>().scope;
        first = &d;
        d.slot(0) = any::make<numeric>(99);
        d.domain_add_var_local("extra", any::make<std::string>("late"));
    }
    const any b = type.constructor();
    const domain_type& db = *b.const_val<structure>().scope;
    EXPECT_EQ(&db, first);
    EXPECT_EQ(db.size(), 2u);
    EXPECT_FALSE(db.contains("extra"));
    EXPECT_EQ(db.slot(0).to_string(), "1");
    EXPECT_EQ(db.slot(1).to_string(), "t");
    EXPECT_TRUE(db.shares_identity());
    const any e = type.constructor();
    EXPECT_EQ(db.identity(), e.const_val<structure>().scope->identity());

    any shadow;
    const domain_type* held = nullptr;
    {
        any c = type.constructor();
        held = c.const_val<structure>().scope.get();
        shadow = c.const_val<structure>().make_shadow();
    }
    const any d = type.constructor();
    EXPECT_NE(d.const_val<structure>().scope.get(), held);
    EXPECT_EQ(shadow.const_val<structure>().scope->size(), 2u);
    EXPECT_EQ(shadow.const_val<structure>().scope->slot(0).to_string(), "1");
}

// A released instance's member function callables serve the next instances:
// each comes back as the builder makes one (protected, its kind, running the
// definition's function, no flag of the debugger's), never one still held
// elsewhere.
TEST(StructBuildPlan, ReleasedMemberCallablesComeBackAsNew) {
    hook_off hook;
    released_program p;
    std::shared_ptr<context_type>& ctx = p.ctx;
    std::istringstream in("struct S\n var x = 1\n function f()\n  return x\n end\nend\nvar first = new S\n");
    ctx->instance->compile(in);
    ctx->instance->interpret();
    const type_t& type = ctx->instance->scopes.get_var("S").const_val<type_t>();
    const function* definition =
        script_function_of(ctx->instance->scopes.get_var("first").const_val<structure>().scope->get_var("f").const_val<callable>());
    ASSERT_NE(definition, nullptr);
    auto member_f = [](const any& instance) -> const any& {
        return instance.const_val<structure>().scope->get_var("f");
    };
    auto check_fresh = [&](const any& instance) {
        const any& f = member_f(instance);
        ASSERT_TRUE(f.is<callable>());
        const callable& c = f.const_val<callable>();
        EXPECT_EQ(c.kind, callable::member_function);
        EXPECT_EQ(c.func.target<function>(), nullptr);  // the shared form
        EXPECT_EQ(script_function_of(c), definition);
        EXPECT_FALSE(script_function_of(c)->mBreakpoint);
        EXPECT_EQ(marks(f), "01");
        EXPECT_EQ(f.content->refcount, 1);
    };
    for (int round = 0; round < 3; ++round) {
        // The debugger flags a member on a copy of its own; the copy goes with the instance.
        {
            any a = type.constructor();
            function* own = own_script_function(const_cast<callable&>(member_f(a).const_val<callable>()));
            ASSERT_NE(own, nullptr);
            own->mBreakpoint = true;
        }
        const any b = type.constructor();
        check_fresh(b);
        // A member record held elsewhere stays with its holder.
        any held;
        {
            any a = type.constructor();
            held = member_f(a);
        }
        const any c = type.constructor();
        check_fresh(c);
        EXPECT_NE(member_f(c).content, held.content);
        EXPECT_NE(member_f(c).content, member_f(b).content);
        EXPECT_EQ(held.content->refcount, 1);
        EXPECT_EQ(script_function_of(held.const_val<callable>()), definition);
    }
}

// A released instance whose names share a layout keeps them, and its member
// function records, for the next instance of that layout, of its own type or of
// another binding the same names: each new instance gets its type's values and
// member functions, never a value the released one held, nor a record still
// held elsewhere, nor a flag the released scope had.
TEST(StructBuildPlan, ReleasedScopesKeepTheirNames) {
    hook_off hook;
    released_program p;
    std::shared_ptr<context_type>& ctx = p.ctx;
    std::istringstream in(
        "struct S\n var x = 1\n function f()\n  return x\n end\nend\n"
        "struct T\n var x = \"t\"\n var f = 2\nend\n"
        "struct U\n var x = 3\n function f()\n  return 0\n end\nend\n"
        "var first = new S\nvar t0 = new T\nvar u0 = new U\n");
    ctx->instance->compile(in);
    ctx->instance->interpret();
    auto type_of = [&](const char* name) -> const type_t& { return ctx->instance->scopes.get_var(name).const_val<type_t>(); };
    auto f_of = [](const any& instance) -> const any& { return instance.const_val<structure>().scope->get_var("f"); };
    auto definition_of = [&](const char* instance) {
        return script_function_of(f_of(ctx->instance->scopes.get_var(instance)).const_val<callable>());
    };
    const function* s_f = definition_of("first");
    const function* u_f = definition_of("u0");
    ASSERT_NE(s_f, u_f);
    // (type, member f expected: its definition, or null for the plain value 2)
    const std::pair<const char*, const function*> order[] = {{"S", s_f}, {"S", s_f}, {"T", nullptr}, {"U", u_f},
                                                             {"S", s_f}, {"T", nullptr}, {"S", s_f}, {"U", u_f}};
    const domain_type* last = nullptr;
    const any::proxy* last_f = nullptr;
    for (const auto& [name, expected] : order) {
        any made = type_of(name).constructor();
        domain_type& d = *made.const_val<structure>().scope;
        ASSERT_EQ(d.size(), 2u) << name;
        EXPECT_TRUE(d.shares_identity()) << name;
        EXPECT_FALSE(d.refuse_redefinition) << name;
        EXPECT_EQ(d.slot(0).to_string(), std::string(name) == "T" ? "t" : std::string(name) == "S" ? "1" : "3");
        EXPECT_EQ(marks(d.slot(0)), "00") << name;
        const any& f = d.slot(1);
        if (expected) {
            ASSERT_TRUE(f.is<callable>()) << name;
            EXPECT_EQ(script_function_of(f.const_val<callable>()), expected) << name;
            EXPECT_EQ(f.const_val<callable>().kind, callable::member_function);
            EXPECT_EQ(marks(f), "01");
            EXPECT_EQ(f.content->refcount, 1);
        } else {
            EXPECT_EQ(f.to_string(), "2") << name;
        }
        // The previous instance's scope serves this one: same layout, none holding it.
        if (last) {
            EXPECT_EQ(&d, last) << name;
        }
        if (last_f && expected) {
            EXPECT_EQ(f.content, last_f) << name;
        }
        last = &d;
        last_f = expected ? f.content : nullptr;
        d.slot(0) = any::make<numeric>(99);
        d.refuse_redefinition = true;
    }
    // A value still held elsewhere stays with its holder; the next instance gets a record of its own.
    any held_x, held_f;
    {
        any a = type_of("S").constructor();
        held_x = a.const_val<structure>().scope->slot(0);
        held_f = f_of(a);
    }
    const any b = type_of("S").constructor();
    EXPECT_NE(b.const_val<structure>().scope->slot(0).content, held_x.content);
    EXPECT_NE(f_of(b).content, held_f.content);
    EXPECT_EQ(b.const_val<structure>().scope->slot(0).to_string(), "1");
    EXPECT_EQ(script_function_of(f_of(b).const_val<callable>()), s_f);
    EXPECT_EQ(held_f.content->refcount, 1);
}

// While a debugger watches, every instance is built by the general builder, which
// stops on the body's lines.
TEST(StructBuildPlan, WatchedBodiesUseTheBuilder) {
    const bool was = step_hook_armed.exchange(true);
    const outcome watched = run(program_for(rows[0], 2));
    step_hook_armed.store(was);
    EXPECT_FALSE(watched.built_alike);
    EXPECT_EQ(watched.text.find("error"), std::string::npos) << watched.text;
}

// The number and boolean records of released instances serve the next ones:
// whatever a released member became, the new instances' members have the
// body's values, types, marks and records of their own, as the general builder
// makes them; instances of another struct with the same names take turns.
TEST(StructBuildPlan, ReleasedScalarRecordsComeBackAsNew) {
    hook_off hook;
    const char* changes[] = {
        "",
        "w.n += 1000",
        "w.n = null",
        "w.n = w.t",
        "w.t = !w.t",
        "w.t = 7",
        "w.big = \"s\"",
        "w.f = 3",
        "w.f *= 4\nw.n = {1}",
        "w.big = new S",
        "w.n = w.m",
        "var u = new T\nu.n = 2",
        // The body's own shared holder again, or another one of the same value.
        "w.n = 6 - 1",
        "w.n = 5.0",
        "w.t = true",
        "w.whole = 2",
        "w.whole = 4 / 2",
        "w.whole = -0.0",
        "var u = new T\nu.whole = 2.0",
    };
    for (const char* change : changes)
        for (int warm : {1, 2, 5}) {
            std::string program =
                "struct S\n var n = 5\n var big = 123456789\n var f = 0.5\n var t = true\n"
                " function m()\n  return n\n end\n var whole = 2.0\nend\n"
                "struct T\n var n = false\n var big = 1\n var f = 2\n var t = 0\n var m = 3\n var whole = 2\nend\n"
                "for i = 0, i < " +
                std::to_string(warm) + ", ++i\n var w = new S\n " + change + "\nend\nvar a = new S\nvar b = new S\n";
            outcome general;
            {
                layouts_mode off(true);
                general = run(program);
            }
            const outcome planned = run(program);
            EXPECT_EQ(planned.text, general.text) << program;
            EXPECT_TRUE(planned.built_alike) << program;
            EXPECT_EQ(general.text.find("error"), std::string::npos) << program << general.text;
        }
}

}  // namespace

}  // namespace struct_build_plan_test
