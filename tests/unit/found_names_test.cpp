// Loops that keep the records their names read (compiled/found.h). The records
// held while the stamp holds are the ones a read through the scopes gives, over
// every change of the scopes; and loops leave what the tree walk leaves, with
// the step hook disarmed (the records in use), armed mid-loop (stops that run
// script code and bind names), interrupt handlers running script code, deep
// recursion and finalizers in the passes. This program has a step hook of its
// own, which logs the statements it is given and acts at the steps a test lists.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "instance/gc.h"
#include "instance/instance.h"
#include "quenscript/cni.h"
#include "quenscript/invoke.h"
#include "quenscript/process.h"
#include "quenscript/value.h"
#include "runtime/context.h"
#include "statement/compiled/found.h"
#include "support/compiled_both_ways.h"
#include "support/numbers.h"
#include "type_ext/create_context.h"

namespace found_names_test {

// What the step hook does while a test runs.
struct hook_plan {
    // step number: text evaluated there, as at a stop; "bind NAME" binds NAME in
    // the innermost scope, as native code may
    std::map<int, std::string> eval_at;
    int disarm_at = 0;                   // step number after which it disarms
    std::vector<std::string> log;
    int steps = 0;
};
hook_plan* plan = nullptr;

// Evaluates text in the instance of the running statement, innermost scope first.
void evaluate(qx::statement_base* s, const std::string& text) {
    if (text.rfind("bind ", 0) == 0) {
        qx::runtime_of(s->context).scopes.add_var(text.substr(5), qx::any::make<qx::numeric>(qx::numeric(1)));
        plan->log.push_back(text);
        return;
    }
    qx::expr_tree tree;
    std::deque<char> buf(text.begin(), text.end());
    qx::compiler_of(s->context).build_expr(buf, tree, qx::charset::utf8);
    const qx::any v = qx::runtime_of(s->context).parse_expr(tree.root);
    plan->log.push_back("= " + v.to_string());
}

}  // namespace found_names_test

void qx_debugger_step_callback(qx::statement_base* statement) {
    using namespace found_names_test;
    if (!plan) return;
    const int step = ++plan->steps;
    plan->log.push_back("step " + std::to_string(statement->line_num));
    if (auto it = plan->eval_at.find(step); it != plan->eval_at.end()) evaluate(statement, it->second);
    if (step == plan->disarm_at) qx::step_hook_armed.store(false);
}

namespace found_names_test {

namespace {

using namespace qx;
using qx_test::num;

// --- the stamp --------------------------------------------------------------

// A name read fixed at a depth, with its own identifier and node.
struct fixed_name {
    expr_tree::node at;
    var_id id;
    compiled::name_ref ref;
    fixed_name(const char* name, std::uint8_t depth) : id(name) {
        at.fixed_depth = depth;
        ref.at = &at;
        ref.id = &id;
        ref.depth = depth;
    }
};

// A loop's view of two names: x in the function's scope (depth 1), k in the
// loop's (depth 0). Whatever changes the scopes, at the loop's own level the
// records held while the stamp holds are what get_fixed gives.
class held_names {
public:
    explicit held_names(runtime_type& rt) : rt(rt) {}

    void find() {
        x.ref.get(rt);
        k.ref.get(rt);
        hx = compiled::find_record(x.ref, rt);
        hk = compiled::find_record(k.ref, rt);
        ASSERT_NE(hx, nullptr);
        ASSERT_NE(hk, nullptr);
        stamp.take(rt);
    }
    // True when the stamp holds; the records must then be the ones read.
    bool check(const std::string& what) {
        if (!stamp.holds(rt)) return false;
        EXPECT_EQ(hx, &x.ref.get(rt)) << what;
        EXPECT_EQ(hk, &k.ref.get(rt)) << what;
        return true;
    }

private:
    runtime_type& rt;
    fixed_name x{"x", 1};
    fixed_name k{"k", 0};
    const any* hx = nullptr;
    const any* hk = nullptr;
    compiled::found_stamp stamp;
};

TEST(FoundStamp, HeldRecordsAreTheOnesReadWhileItHolds) {
    std::shared_ptr<context_type> ctx = create_context({});
    runtime_type& rt = *ctx->instance;
    domain_manager& dm = rt.scopes;
    const std::size_t outer = dm.active().size();
    dm.add_domain();
    dm.add_var("x", num(1));
    dm.add_domain();
    dm.add_var("k", num(0));
    const std::size_t level = dm.active().size();
    held_names names(rt);
    names.find();

    // Pushes and pops above the loop's level, and values rebound in place, keep
    // it once the scope pushed has the room it needs (a popped scope keeps it).
    for (int again = 0; again < 2; ++again) {
        dm.add_domain();
        for (const char* name : {"x", "y", "w"}) dm.add_var(name, num(5));
        dm.pop_scopes_to(level);
        if (!names.check("a scope pushed and popped above")) names.find();
    }
    EXPECT_TRUE(names.check("a scope pushed and popped above again"));
    dm.innermost().domain_add_var_local("k", any::make<std::string>("text"));
    dm.active()[outer].domain_add_var_local("x", num(2));
    EXPECT_TRUE(names.check("values rebound in place"));

    // Names bound in either scope until their storage has grown more than once.
    for (domain_type* d : {&dm.innermost(), &dm.active()[outer]}) {
        bool lost = false;
        for (int n = 0; n < 40; ++n) {
            d->domain_add_var_local("n" + std::to_string(n), num(n));
            if (!names.check("name " + std::to_string(n) + " bound")) {
                lost = true;
                names.find();
            }
        }
        EXPECT_TRUE(lost) << "storage grown without a change counted";
    }

    // Deep pushes relocate the stack, each scope with names of its own.
    for (int n = 0; n < 400; ++n) {
        dm.add_domain();
        dm.add_var("x", num(n));
    }
    dm.pop_scopes_to(level);
    EXPECT_FALSE(names.check("the stack relocated"));
    names.find();

    // A scope emptied in place above, and another stack made the active one.
    dm.add_domain();
    dm.add_var("z", num(1));
    dm.clear_domain();
    dm.pop_scopes_to(level);
    EXPECT_FALSE(names.check("a scope emptied in place"));
    names.find();
    domain_manager::scope_stack other;
    other.emplace_back();
    dm.external_slot().set(&other);
    dm.external_slot().set(nullptr);
    EXPECT_FALSE(names.check("the active stack switched"));
    names.find();
    EXPECT_TRUE(names.check("found again"));

    dm.pop_scopes_to(outer);
    domain_manager::drop_scopes(other);
    collect_garbage(ctx);
}

// --- loops against the tree walk --------------------------------------------

using qx_test::compiled_both_ways::body_case;
using qx_test::compiled_both_ways::outcome;
using qx_test::compiled_both_ways::prelude;

struct hook_off {
    hook_off() : was(step_hook_armed.exchange(false)) {}
    ~hook_off() { step_hook_armed.store(was); }
    hook_off(const hook_off&) = delete;
    hook_off& operator=(const hook_off&) = delete;
    bool was;
};

// Loops of several passes over the prelude's values of every kind and mark, in
// functions and at the top level: names rebound, relinked and shadowed, added
// to a scope in later passes, recursion deep enough to relocate the stack in a
// pass, the loop itself entered again by a recursion, finalizers running script
// code, types changing and errors mid-loop.
const body_case cases[] = {
    {"function_parameters_and_locals",
     "function h(n, a)\n var s = 0\n var c = 0\n for k = 0, k < n, ++k\n  s = s + a\n  c += 1\n"
     "  if s > 10\n   s = s - 10\n  end\n  t = s\n end\n return s * 100 + c\nend\nu = h(12, 3) + h(5, f)\n"},
    {"every_line_form",
     "var a = 0\nvar w = 1\nfor k = 0, k < 6, ++k\n a = 1\n a = w\n a = k + w\n a = k - w\n a = k * f\n"
     " a = arr[1]\n arr[0] = k\n arr[4] = b\n arr[3] = 2\n a += k\n a -= 1\n a *= 2\n ++w\n --w\n w++\n t = a\nend\n"
     "var e = {}\nfor k = 0, k < 4, ++k\n e[k] = flag\n e[k] = k\n flag = !flag\n if e[k] == k\n  u = u + 1\n end\nend\n"},
    {"conditions_of_one_line",
     "for k = 0, k < 8, ++k\n if k < i\n  t = t + 1\n end\n if i <= k\n  u = u + k\n end\n if k == 3\n  u = f\n end\n"
     " if k != 2\n  flag = b\n end\n if arr[2]\n  t = t + 2\n end\n if !arr[2]\n  t = 0\n end\nend\n"},
    {"marked_values_in_passes",
     "for k = 0, k < 5, ++k\n t = ll + k\n u = cf * k\n li = li + 1\n t = ci\n u = mv\n t = t + li\nend\n"
     "for k = 0, k < 3, ++k\n mv = k\n ci = k\nend\n"},
    {"names_rebound_and_relinked",
     "var n = 8\nvar w = 0\nfor k = 0, k < n, ++k\n w = w + 1\n if k == 3\n  w := t\n end\n t = w\n"
     " if k == 5\n  n := ci\n end\nend\nu = w\nfor k = 0, k < 6, ++k\n ll = ll + 1\n if k == 2\n  ll := u\n end\n t = li\nend\n"},
    {"names_shadowed_in_the_pass",
     "for k = 0, k < 6, ++k\n t = t + k\n var t = 100\n t = t + 1\n u = u + t\nend\n"},
    {"names_added_in_later_passes",
     "for k = 0, k < 7, ++k\n var w = k\n t = t + w\n if k < 2\n  continue\n end\n var x1 = 1\n var x2 = 2\n"
     " var x3 = 3\n var x4 = 4\n var x5 = 5\n var x6 = 6\n var x7 = 7\n t = t + w + x7\n u = w\nend\n"},
    {"type_changes_and_errors",
     "for k = 0, k < 6, ++k\n t = t + 1\n if k == 3\n  t = s\n end\n u = u + 1\nend\n"
     "for k = 0, k < 5, ++k\n u = u + 1\n t = arr[k]\n u = u + t\nend\n"},
    {"recursion_in_a_pass",
     "function r(n)\n if n > 0\n  return r(n - 1) + 1\n end\n return 0\nend\n"
     "function h(m)\n var s = 0\n for k = 0, k < m, ++k\n  s = s + 1\n  if k == 2\n   s = s + r(300)\n  end\n"
     "  s = s + k\n end\n return s\nend\nt = h(6)\nvar n = 0\nwhile n < 6\n n += 1\n u = u + n\n"
     " if n == 3\n  u = u + r(250)\n end\nend\n"},
    {"loop_entered_again_by_recursion",
     "function g(d)\n var s = 0\n var c = 1\n for k = 0, k < 4, ++k\n  s = s + k\n  if d > 0\n   s = s + g(d - 1)\n"
     "  end\n  s = s * c\n end\n return s\nend\nt = g(3)\n"},
    {"finalizers_in_passes",
     "function r(n)\n if n > 0\n  return r(n - 1) + 1\n end\n return 0\nend\n"
     "struct box\n var v = 0\n function finalize()\n  t = t + v\n  u = u + r(120)\n end\nend\n"
     "function h(m)\n var s = 0\n var o = new box\n for k = 0, k < m, ++k\n  s = s + k\n  o.v = k\n  o = new box\n"
     "  s = s + 1\n end\n return s\nend\nt = t + h(5)\n"},
    {"while_loops",
     "var n = 0\nwhile n < 10\n n += 1\n t = t + n\n if n > 7\n  u = u + 1\n end\nend\n"
     "function h(m)\n var c = 0\n while c < m\n  c = c + 1\n  t = t + c\n end\n return c\nend\nu = u + h(4)\n"},
};

TEST(FoundNames, LoopsLeaveWhatTheTreeWalkLeaves) {
    hook_off off;
    for (const body_case& c : cases) {
        const std::string once = std::string(prelude) + c.body;
        const std::string looped = std::string(prelude) + "for q = 0, q < 3, ++q\n" + c.body + "end\n";
        EXPECT_EQ(outcome(once, false), outcome(once, true)) << c.name << " (once)";
        EXPECT_EQ(outcome(looped, false), outcome(looped, true)) << c.name << " (in a loop)";
    }
}

// --- the step hook and interrupts mid-loop -----------------------------------

// What one program leaves: the hook's log, the error or "ran", t and u.
std::string run_with(const std::string& text, bool tree_walk, hook_plan p) {
    // A handler added once per process, answering only while a test runs: it
    // calls the script's on_interrupt.
    static std::shared_ptr<context_type>* running = nullptr;
    static const bool added = (current_process->sigint_handlers.push_front([](void*) {
                                   if (!running) return false;
                                   invoke_callable_1((*running)->instance->scopes.get_var("on_interrupt"), num(0));
                                   return true;
                               }),
                               true);
    (void)added;
    compiled::force_tree_walk(tree_walk);
    std::shared_ptr<context_type> ctx = create_context({});
    ctx->instance->scopes.add_var("arm", make_cni(
                                             [] {
                                                 step_hook_armed.store(true);
                                                 return numeric(0);
                                             },
                                             false));
    ctx->instance->scopes.add_var("interrupt", make_cni(
                                                   [] {
                                                       current_process->is_sigint_raised.store(true);
                                                       return numeric(0);
                                                   },
                                                   false));
    std::ostringstream os;
    plan = &p;
    running = &ctx;
    {
        hook_off off;
        try {
            std::istringstream in(text);
            ctx->instance->compile(in);
            ctx->instance->interpret();
            os << "ran\n";
        } catch (const std::exception& e) {
            os << e.what() << "\n";
        }
    }
    running = nullptr;
    plan = nullptr;
    compiled::force_tree_walk(false);
    for (const std::string& l : p.log) os << l << "\n";
    for (const char* name : {"t", "u"}) os << name << " " << ctx->instance->scopes.get_var(name).to_string() << "\n";
    collect_garbage(ctx);
    return os.str();
}

const char* const mid_loop = R"(var t = 0
var u = 0
function deep(n)
    if n > 0
        return deep(n - 1) + 1
    end
    return 0
end
function on_interrupt(x)
    t = t + 100
    arm()
    return deep(300)
end
function h(n)
    var s = 0
    var a = 2
    for k = 0, k < n, ++k
        s = s + a
        if k == 3
            arm()
        end
        if k == 6
            interrupt()
        end
        a = a + 1
        t = s
    end
    var c = 0
    while c < n
        c = c + 1
        if c == 4
            interrupt()
        end
        u = u + c
    end
    return s
end
u = u + h(10)
)";

TEST(FoundNames, StopsAndInterruptsMidLoopAsTheTreeWalkHasThem) {
    struct row {
        const char* name;
        hook_plan p;
    };
    const row rows[] = {
        {"armed_then_disarmed", {{}, 7, {}, 0}},
        {"stops_changing_the_names", {{{2, "s = s + 1000"}, {4, "a = a * 2"}, {5, "k = k + 1"}}, 9, {}, 0}},
        {"stops_binding_names",
         {{{2, "bind z1"}, {3, "bind z2"}, {4, "bind z3"}, {5, "bind z4"}, {6, "bind z5"}, {7, "k = k + 1"},
           {8, "a = a + k"}, {9, "bind z6"}, {10, "bind z7"}, {11, "s = s + a"}},
          12,
          {},
          0}},
        {"stops_recursing_deep", {{{3, "deep(400)"}, {6, "deep(200)"}}, 10, {}, 0}},
        {"armed_to_the_end", {{{20, "s = -s"}}, 0, {}, 0}},
    };
    for (const row& r : rows) {
        const std::string compiled = run_with(mid_loop, false, r.p);
        EXPECT_EQ(compiled, run_with(mid_loop, true, r.p)) << r.name;
        EXPECT_NE(compiled.find("step "), std::string::npos) << r.name << compiled;
    }
}

}  // namespace

}  // namespace found_names_test
