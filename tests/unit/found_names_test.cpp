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

// Loops whose body is one line or one if of a line run quiet passes: no test
// of the records, interrupts or the step hook before each entry. Sums across
// the shared holders' range and over the overflow edge, floats, element reads
// of each holder state and type, targets marked, linked, constant and moved,
// and errors with their positions.
const body_case one_line_cases[] = {
    {"sums_across_the_shared_range",
     "var w = 1015\nfor k = 0, k < 20, ++k\n w = w + 1\nend\nvar x = -120\nfor k = 0, k < 20, ++k\n x = x - 1\nend\n"
     "var y = 0\nfor k = 0, k < 12, ++k\n y = k * k\nend\nvar v = 2000\nfor k = 0, k < 3, ++k\n v = k + 1\nend\n"
     "t = w + x\nu = y + v\nli = 1020\nfor k = 0, k < 6, ++k\n li = li + k\nend\n"},
    {"sums_over_the_overflow_edge",
     "var w = 9223372036854775800\nfor k = 0, k < 10, ++k\n w = w + 1\nend\nt = w\nvar v = 0\n"
     "for k = 0, k < 3, ++k\n v = big + k\nend\nu = v\nfor k = 0, k < 3, ++k\n i = k - big\nend\n"
     "for k = 0, k < 3, ++k\n z = big * k\nend\n"},
    {"sums_of_floats_and_other_types",
     "for k = 0, k < 4, ++k\n t = f + k\nend\nfor k = 0, k < 4, ++k\n u = z - k\nend\n"
     "for k = 0, k < 3, ++k\n nan = nan * k\nend\nfor k = 0, k < 3, ++k\n f = k + cf\nend\n"
     "for k = 0, k < 3, ++k\n t = t + 0.5\nend\nfor k = 0, k < 3, ++k\n flag = k + 1\nend\n"},
    {"sums_into_marked_targets",
     "for k = 0, k < 4, ++k\n ll = li + k\nend\nfor k = 0, k < 3, ++k\n li = k + 1000\nend\n"
     "for k = 0, k < 3, ++k\n t = mv + k\nend\nfor k = 0, k < 3, ++k\n mv = k + 2\nend\n"
     "for k = 0, k < 3, ++k\n ci = k + 1\nend\n"},
    {"sums_into_a_text_then_back",
     "var w = s\nfor k = 0, k < 3, ++k\n w = k + 1\nend\nt = w\nfor k = 0, k < 3, ++k\n u = k + s\nend\n"},
    {"element_reads_of_every_holder",
     "var e = {1, 2000, -5, 3000, 3000, 7, 7}\nvar w = 0\nfor k = 0, k < 7, ++k\n w = e[k]\nend\nt = w\n"
     "var x = 5000\nfor k = 0, k < 7, ++k\n x = e[k]\nend\nu = x\nfor k = 0, k < 5, ++k\n t = arr[k]\nend\n"
     "for k = 0, k < 2, ++k\n li = carr[k]\nend\nfor k = 0, k < 3, ++k\n i = marr[k]\nend\n"},
    {"element_reads_into_marked_targets",
     "for k = 0, k < 2, ++k\n ll = carr[k]\nend\nfor k = 0, k < 2, ++k\n mv = carr[k]\nend\n"
     "for k = 0, k < 2, ++k\n ci = carr[k]\nend\n"},
    {"one_if_of_a_line",
     "var w = 1020\nfor k = 0, k < 10, ++k\n if k < 6\n  w = w + 1\n end\nend\nt = w\n"
     "var c = 0\nwhile c < 9\n c = c + 1\nend\nu = c\nfor k = 0, k < 4, ++k\n if k != 2\n  u = u + f\n end\nend\n"},
    {"a_line_that_misses_mid_loop",
     "var w = 1\nfor k = 0, k < 8, ++k\n w = w + k\n if k == 4\n  w = s\n end\nend\nt = 0\n"
     "var v = 0\nfor k = 0, k < 6, ++k\n v = v + i\nend\nu = v\nfor k = 0, k < 6, ++k\n t = t + s\nend\n"},
};

TEST(FoundNames, QuietPassesLeaveWhatTheTreeWalkLeaves) {
    hook_off off;
    for (const body_case& c : one_line_cases) {
        const std::string once = std::string(prelude) + c.body;
        const std::string looped = std::string(prelude) + "for q = 0, q < 3, ++q\n" + c.body + "end\n";
        for (const std::string& text : {once, looped}) {
            EXPECT_EQ(outcome(text, false), outcome(text, true)) << c.name;
        }
    }
}

// Loops whose body is several found lines and ifs of one line run quiet
// passes over all of them: an entry that misses mid-pass (a type changed by an
// earlier entry, an if's condition on another type), an if with each branch
// kind (a line, a longer body, an else, a condition the form does not take),
// names rebound or shadowed by an entry, and errors with their positions.
const body_case several_entry_cases[] = {
    {"two_lines",
     "var w = 0\nvar x = 1020\nfor k = 0, k < 9, ++k\n w = 1\n x = x + 1\nend\nt = w + x\n"
     "for k = 0, k < 4, ++k\n t = k * big\n u = t - k\nend\n"},
    {"lines_and_ifs_of_one_line",
     "var w = 0\nvar e = {3, 2000, -1, 4.5}\nfor k = 0, k < 8, ++k\n if k < 4\n  w = e[k]\n end\n t = t + w\n"
     " if w != 2000\n  u = u + 1\n end\nend\n"},
    {"an_entry_missing_after_another_changed_a_type",
     "var w = 1\nfor k = 0, k < 6, ++k\n w = w + k\n if k == 3\n  w = s\n end\n t = k\nend\nu = 0\n"},
    {"an_if_on_another_type",
     "var w = 1\nfor k = 0, k < 6, ++k\n if w < 4\n  t = t + 1\n end\n w = w + 1\n if k == 2\n  w = 1.5\n end\nend\n"
     "for k = 0, k < 3, ++k\n if flag\n  u = u + 1\n end\n t = k\nend\n"},
    {"ifs_of_each_kind",
     "for k = 0, k < 6, ++k\n if k < 2\n  t = t + 1\n  u = u + 2\n end\n if k > 3\n  t = t - 1\n else\n  u = u + 1\n end\n"
     " if k == 1 || k == 4\n  u = u * 2\n end\n t = t + k\nend\n"},
    {"names_rebound_in_the_pass",
     "var w = 0\nfor k = 0, k < 6, ++k\n w = w + 1\n if k == 2\n  link w = t\n end\n t = t + 2\nend\n"
     "for k = 0, k < 4, ++k\n var x = k\n u = u + x\n t = x\nend\n"},
    {"an_error_in_the_second_entry",
     "var w = 0\nfor k = 0, k < 6, ++k\n w = w + 1\n ci = w + 1\nend\n"},
    {"an_error_in_an_ifs_line",
     "var w = 0\nfor k = 0, k < 6, ++k\n w = w + 1\n if k == 3\n  t = w - s\n end\nend\n"},
    {"an_error_in_an_ifs_condition",
     "var w = 0\nfor k = 0, k < 6, ++k\n w = w + 1\n if w < s\n  t = 1\n end\nend\n"},
};

TEST(FoundNames, QuietPassesOfSeveralEntriesLeaveWhatTheTreeWalkLeaves) {
    hook_off off;
    for (const body_case& c : several_entry_cases) {
        const std::string once = std::string(prelude) + c.body;
        const std::string looped = std::string(prelude) + "for q = 0, q < 3, ++q\n" + c.body + "end\n";
        for (const std::string& text : {once, looped}) {
            EXPECT_EQ(outcome(text, false), outcome(text, true)) << c.name;
        }
    }
}

// --- found steps against the lookup steps ----------------------------------

// What a line leaves in t, a, b and e, with whether each record holds a shared
// holder (which the lookup step's "=" decides, and the found step must too).
// found: the found step on the records, else the lookup step; text nullptr: neither.
// foreign: t is given a shared holder of 5 that this core's table does not hold,
// as another deliverable's is.
std::string left_by(const std::string& setup, const char* text, bool found, int& answered, bool foreign) {
    std::shared_ptr<context_type> ctx = create_context({});
    std::ostringstream os;
    try {
        std::istringstream in(setup);
        ctx->instance->compile(in);
        ctx->instance->interpret();
        domain_manager& scopes = ctx->instance->scopes;
        any::holder<numeric>* h = nullptr;
        if (foreign) {
            h = any::holder<numeric>::allocator.alloc(numeric(5));
            h->mark() = qx_impl::shared_mark_value;
            const any& t = scopes.get_var("t");
            t.content->data->kill();
            t.content->data = h;
        }
        expr_tree tree;
        const std::string src(text ? text : "t");
        compiler_of(ctx).build_expr(std::deque<char>(src.begin(), src.end()), tree, charset::utf8);
        compiled::line ln(tree.root);
        if (!text) {
            // As the setup left them.
        } else if (!ln.found) {
            os << "no found step";
        } else if (found) {
            compiled::found_records at;
            at.target = &scopes.get_var("t");
            if (ln.l.ref.at) at.l = &scopes.get_var(ln.l.ref.id->name);
            if (ln.r.ref.at) at.r = &scopes.get_var(ln.r.ref.id->name);
            answered = ln.found(ln, at) ? 1 : 0;
        } else {
            ln(*ctx->instance);
        }
        // A shared holder carries the mark, whichever deliverable's table holds
        // it. Read before describe, which gives a record it reads a private one.
        auto shared = [](const any& v) {
            if (v.is<numeric>()) return static_cast<const any::holder<numeric>*>(v.content->data)->marked();
            if (v.is<bool>()) return static_cast<const any::holder<bool>*>(v.content->data)->marked();
            return false;
        };
        for (const char* name : {"t", "a", "b", "e"}) os << name << (shared(scopes.get_var(name)) ? " shared" : " own");
        for (const any& x : scopes.get_var("e").unsafe_cval<array_type>()) os << (shared(x) ? " s" : " o");
        if (h) {
            // Whether the step let the foreign holder go: the pool hands the
            // place it took back first.
            auto* again = any::holder<numeric>::allocator.alloc(numeric(0));
            os << (again == h ? " foreign holder freed" : " foreign holder kept");
            again->kill();
        }
        os << "\n";
        for (const char* name : {"t", "a", "b", "e"}) {
            const any& v = scopes.get_var(name);
            os << name << ": " << qx_test::compiled_both_ways::describe(v);
            if (v.content && scopes.get_var("t").content == v.content) os << " is t";
            os << "\n";
        }
    } catch (const std::exception& ex) {
        os << ex.what();
    }
    collect_garbage(ctx);
    return os.str();
}

// The found steps of name = l op r and name = array[r], taken apart for their
// common cases, leave what the lookup step leaves, from each holder state of
// the target (own, shared, another type, marked) and operands (integers in
// and out of the shared range, at the overflow edge, floats), or answer
// false having changed nothing.
TEST(FoundSteps, LeaveWhatTheLookupStepsLeave) {
    const char* const lines[] = {"t = a + b", "t = a - b", "t = a * b", "t = a + 3", "t = 2 * b", "t = e[b]"};
    const char* const targets[] = {"var t = 5\n",      "var t = 5000\n",   "var t = 1.5\n", "var t = \"x\"\n",
                                   "var t = 0\nt = 5\n", "var t = 0\nt = 2000\n",
                                   "var t = true\n", "var t = 7000\nmove(t)\n",
                                   "var t = 5000\nlink w = t\n", "var t = 0\nvar w = t\n"};
    const char* const lefts[] = {"var a = 3\n", "var a = 0\na = 3\n", "var a = 0\na = 1021\n",    "var a = 1020\n",       "var a = 2000\n",
                                 "var a = -128\n", "var a = 9223372036854775807\n", "var a = 1.5\n",
                                 "var a = false\n"};
    const char* const rights[] = {"var b = 0\n", "var b = 1\n", "var b = 2\n", "var b = 3\n", "var b = -1\n", "var b = 4000\n", "var b = 2.0\n"};
    int found_writes = 0;
    for (const char* text : lines)
        for (const char* t : targets)
            for (bool foreign : {false, true})
            for (const char* a : lefts)
                for (const char* b : rights) {
                    const std::string setup = std::string(t) + a + b + "var e = {4000, 2, 5000, 3, 7}\n";
                    int answered = -1;
                    if (foreign && t != targets[0]) continue;
                    const std::string found = left_by(setup, text, true, answered, foreign);
                    ASSERT_NE(answered, -1) << text << "\n" << setup << found;
                    int none = -1;
                    const std::string expected = answered ? left_by(setup, text, false, none, foreign)
                                                          : left_by(setup, nullptr, false, none, foreign);
                    EXPECT_EQ(found, expected) << text << "\n" << setup << (foreign ? "foreign\n" : "");
                    found_writes += answered;
                }
    EXPECT_GT(found_writes, 300);

}

// The found checks of two names or a name and a constant compared answer
// what the condition's general evaluation answers, or -1 (the general path's
// then), for each pair of operand kinds: integers at the edges, floats, -0,
// NaN, a whole float against an integer, booleans, texts, a number held in a
// foreign shared holder.
TEST(FoundChecks, AnswerAsTheConditionDoes) {
    const char* const ops[] = {"<", "<=", ">", ">=", "==", "!="};
    const char* const values[] = {"3", "-3", "1024", "9223372036854775807", "-9223372036854775807 - 1", "2.5",
                                  "3.0", "-0.0", "0.0 / 0.0", "true", "\"x\"", "null"};
    const char* const rights[] = {"b", "3", "2.5"};
    int answered = 0;
    for (const char* a : values)
        for (const char* b : values)
            for (bool foreign : {false, true}) {
                std::shared_ptr<context_type> ctx = create_context({});
                std::istringstream in(std::string("var a = ") + a + "\nvar b = " + b + "\n");
                ctx->instance->compile(in);
                ctx->instance->interpret();
                domain_manager& scopes = ctx->instance->scopes;
                if (foreign && scopes.get_var("a").is<numeric>()) {
                    auto* h = any::holder<numeric>::allocator.alloc(scopes.get_var("a").const_val<numeric>());
                    h->mark() = qx_impl::shared_mark_value;
                    const any& v = scopes.get_var("a");
                    v.content->data->kill();
                    v.content->data = h;
                }
                for (const char* op : ops)
                    for (const char* r : rights) {
                        expr_tree tree;
                        const std::string src = std::string("a ") + op + " " + r;
                        compiler_of(ctx).build_expr(std::deque<char>(src.begin(), src.end()), tree, charset::utf8);
                        compiled::test t(tree.root);
                        ASSERT_TRUE(t.found) << src;
                        compiled::found_records at;
                        at.l = &scopes.get_var("a");
                        if (t.r.ref.at) at.r = &scopes.get_var("b");
                        const int got = t.found(t, at);
                        std::string want;
                        try {
                            want = ctx->instance->eval_condition(tree.root) ? "1" : "0";
                        } catch (const std::exception& e) {
                            want = e.what();
                        }
                        if (got >= 0) {
                            EXPECT_EQ(std::to_string(got), want) << src << " a = " << a << " b = " << b;
                            ++answered;
                        }
                    }
                collect_garbage(ctx);
            }
    EXPECT_GT(answered, 1000);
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

// Loops of one line, whose passes run quiet once found: the hook armed by an
// interrupt handler before a loop and disarmed, or interrupted again, at a stop
// in it.
const char* const one_line_loops = R"(var t = 0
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
    for k = 0, k < n, ++k
        s = s + k
    end
    interrupt()
    var c = 0
    while c < n
        c = c + 1
    end
    for k = 0, k < n, ++k
        s = s + c
    end
    return s + c
end
u = u + h(10)
)";

// Loops of several entries, quiet once found: two lines, and a line with an
// if of one line.
const char* const several_entry_loops = R"(var t = 0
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
    var a = 1
    for k = 0, k < n, ++k
        s = s + k
        a = a + 2
    end
    interrupt()
    var c = 0
    while c < n
        c = c + 1
        if c < 5
            s = s + c
        end
    end
    return s + c + a
end
u = u + h(10)
)";

// Recursive bodies whose guard returns the name it compares: stops at that
// return changing the name, the hook disarmed at the guard or at the return.
const char* const guarded_returns = R"(var t = 0
var u = 0
arm()
function fib(n)
    if n < 2
        return n
    end
    return fib(n - 1) + fib(n - 2)
end
function g(n)
    if n <= 0
        return n
    end
    return g(n - 1) * 3 + g(n - 2)
end
t = fib(6)
u = g(4)
t = t + fib(5)
)";

TEST(FoundNames, GuardedReturnsOfTheNameComparedAsTheTreeWalkHasThem) {
    const hook_plan rows[] = {
        {{}, 1, {}, 0},
        {{}, 0, {}, 0},
        {{{4, "n = n - 1"}, {9, "n = 0.5"}, {14, "n = s"}, {21, "n = -n"}}, 0, {}, 0},
        {{{6, "n = n - 2"}, {12, "n = -n"}}, 12, {}, 0},
        {{{3, "n = 1"}}, 5, {}, 0},
        {{{7, "n = 1"}, {8, "n = 1"}}, 8, {}, 0},
        {{{30, "n = n - 3"}, {40, "n = -5"}, {50, "n = 0.5"}}, 55, {}, 0},
    };
    for (const hook_plan& p : rows) {
        const std::string compiled = run_with(guarded_returns, false, p);
        EXPECT_EQ(compiled, run_with(guarded_returns, true, p)) << p.eval_at.size() << " stops, disarmed at " << p.disarm_at;
        EXPECT_NE(compiled.find("step "), std::string::npos) << compiled;
    }
}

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
    const row one_line_rows[] = {
        {"armed_to_the_end", {{}, 0, {}, 0}},
        {"disarmed_mid_loop", {{}, 4, {}, 0}},
        {"disarmed_in_the_second_loop", {{{13, "c = c + 2"}}, 14, {}, 0}},
        {"interrupted_at_a_stop", {{{3, "interrupt()"}, {9, "interrupt()"}}, 9, {}, 0}},
    };
    for (const row& r : one_line_rows) {
        const std::string compiled = run_with(one_line_loops, false, r.p);
        EXPECT_EQ(compiled, run_with(one_line_loops, true, r.p)) << r.name;
        EXPECT_NE(compiled.find("step "), std::string::npos) << r.name << compiled;
    }
    const row several_entry_rows[] = {
        {"armed_to_the_end", {{}, 0, {}, 0}},
        {"disarmed_mid_loop", {{{3, "a = a + 10"}}, 5, {}, 0}},
        {"disarmed_in_the_second_loop", {{{13, "c = c + 2"}, {14, "s = s * 2"}}, 15, {}, 0}},
        {"interrupted_at_a_stop", {{{4, "interrupt()"}, {12, "interrupt()"}}, 12, {}, 0}},
        {"binding_at_a_stop", {{{2, "bind y1"}, {3, "bind y2"}, {4, "k = k + 1"}}, 6, {}, 0}},
    };
    for (const row& r : several_entry_rows) {
        const std::string compiled = run_with(several_entry_loops, false, r.p);
        EXPECT_EQ(compiled, run_with(several_entry_loops, true, r.p)) << r.name;
        EXPECT_NE(compiled.find("step "), std::string::npos) << r.name << compiled;
    }
}

}  // namespace

}  // namespace found_names_test
