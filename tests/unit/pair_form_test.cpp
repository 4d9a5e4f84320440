// The sort's comparator answered without a call frame against the call itself,
// on a table of comparators and elements: the same order, the same error with
// its position, and the elements' records (text, float bits, marks, sharing)
// left alike; and which comparators get the frameless form at all.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "instance/gc.h"
#include "instance/instance.h"
#include "quenscript/value.h"
#include "runtime/context.h"
#include "statement/function/function.h"
#include "statement/function/pair_form.h"
#include "statement/statement.h"
#include "support/compiled_both_ways.h"
#include "type_ext/sequence/comparator.h"
#include "type_ext/create_context.h"

namespace pair_form_test {

namespace {

using namespace qx;
using qx_test::compiled_both_ways::describe;

// Unit tests run with the step hook armed; the form waits for it to be off.
struct hook_off {
    bool was;
    hook_off() : was(step_hook_armed.exchange(false)) {}
    ~hook_off() {
        step_hook_armed.store(was);
        pair_form::force_off(false);
    }
};

// What every setup defines and the run reports.
const char* const reported[] = {"a", "e", "log", "calls"};

std::string outcome(const std::string& text, bool bare) {
    pair_form::force_off(!bare);
    std::shared_ptr<context_type> ctx = create_context({});
    std::ostringstream os;
    qx_test::compiled_both_ways::run_program(*ctx, text, os);
    pair_form::force_off(false);
    domain_manager& scopes = ctx->instance->scopes;
    const any* seen[std::size(reported)] = {};
    for (std::size_t k = 0; k < std::size(reported); ++k) {
        if (!scopes.active().front().contains(reported[k])) {
            os << reported[k] << " missing\n";
            continue;
        }
        const any& v = scopes.get_var(reported[k]);
        seen[k] = &v;
        os << reported[k] << ": " << describe(v);
        if (v.is<list_type>())
            for (const any& x : v.unsafe_val<list_type>()) os << " [" << describe(x) << "]";
        for (std::size_t j = 0; j < k; ++j)
            if (v.content && seen[j]->content == v.content) os << " shares " << reported[j];
        if (k == 0 && v.is<array_type>() && seen[0]) {
            // Which element the variable e shares, if any.
            const array_type& arr = v.unsafe_val<array_type>();
            const any& e = scopes.active().front().contains("e") ? scopes.get_var("e") : v;
            for (std::size_t i = 0; i < arr.size(); ++i)
                if (e.content && arr[i].content == e.content) os << " element " << i << " is e";
        }
        os << "\n";
    }
    collect_garbage(ctx);
    return os.str();
}

struct elements {
    const char* name;
    const char* setup;  // defines a (and may link e to an element)
};

// 40 elements or more, so that the sort partitions as well as inserts.
const elements sets[] = {
    {"integers", "for i = 0, i < 40, ++i\n a.push_back((i * 37) % 41 - 20)\nend\n"},
    {"large integers",
     "for i = 0, i < 40, ++i\n a.push_back((i * 37) % 41 * 230584300921369395)\nend\n"
     "a.push_back(9223372036854775807)\na.push_back(-9223372036854775807 - 1)\n"},
    {"floats, NaN and -0",
     "for i = 0, i < 40, ++i\n a.push_back((i * 37) % 41 / 4.0 - 5)\nend\n"
     "a[3] = 0.0 / 0.0\na[9] = -0.0\na[17] = 0.0\na[30] = -0.0\na[35] = 0.0 / 0.0\n"},
    {"extended floats and integers mixed",
     "for i = 0, i < 40, ++i\n a.push_back(i / 3.0)\n a.push_back(i % 13)\nend\n"
     "a[5] = 9223372036854775807\na[6] = 9223372036854775808.0\na[7] = 2.0 / 3.0 - 1.0 / 3.0\n"
     "a[8] = 1.0 / 3.0\na[9] = 1.0 / 0.0\na[10] = -1.0 / 0.0\n"},
    {"booleans", "for i = 0, i < 40, ++i\n a.push_back(i % 3 == 0)\nend\n"},
    {"strings", "for i = 0, i < 40, ++i\n a.push_back(\"w\" + to_string((i * 37) % 41))\nend\n"},
    {"a string among numbers", "for i = 0, i < 40, ++i\n a.push_back((i * 37) % 41)\nend\na[30] = \"text\"\n"},
    {"a boolean among numbers", "for i = 0, i < 40, ++i\n a.push_back((i * 37) % 41)\nend\na[12] = true\n"},
    {"arrays", "for i = 0, i < 40, ++i\n a.push_back({(i * 37) % 41, i})\nend\n"},
    {"a linked element", "for i = 0, i < 40, ++i\n a.push_back((i * 37) % 41 + 0.5)\nend\nlink e = a[7]\n"},
    {"a moved element", "for i = 0, i < 40, ++i\n a.push_back((i * 37) % 41)\nend\nmove(a[11])\n"},
    {"constant values", "constant c = 17\nconstant d = 2.5\nfor i = 0, i < 20, ++i\n a.push_back(c)\n a.push_back(d)\nend\n"},
    {"few elements", "a.push_back(2)\na.push_back(1)\n"},
    {"equal whole numbers", "for i = 0, i < 60, ++i\n a.push_back((i * 37) % 7)\nend\nlink e = a[20]\n"},
    {"integers and whole floats", "for i = 0, i < 60, ++i\n a.push_back(i % 2 == 0 ? i * 37 - i * i : (i * 37) % 41)\nend\n"
     "a.push_back(9000000000000000000.0)\na.push_back(8999999999999999999)\na.push_back(-9000000000000000000.0)\n"
     "link e = a[21]\n"},
    {"equal floats", "for i = 0, i < 60, ++i\n a.push_back((i * 37) % 7 * 0.5)\nend\nlink e = a[20]\n"},
};

const char* const comparators[] = {
    "[](x, y) -> x < y",
    "[](x, y) -> x > y",
    "[](x, y) -> x <= y",
    "[](x, y) -> x >= y",
    "[](x, y) -> y < x",
    "[](x, y) -> (x) < (y)",
    "[](x, y) -> x == y",
    "[](x, y) -> x != y",
    "[](x, y) -> x < y && y > 3",
    "[](x, y) -> x < 0 || x < y",
    "[](x, y) -> !(x >= y)",
    "[](x, y) -> x % 10 < y % 10",
    "[](x, y) -> -x < -y",
    "[](x, y) -> x * 2 + 1 < y * 2 - 1",
    "[](x, y) -> x / 3 < y / 3",
    "[](x, y) -> 1 / (x - y) < 0",
    "[](x, y) -> x ^ 2 < y ^ 0.5",
    "[](x, y) -> x[0] < y[0]",
    "[](x, y) -> x[1] > y[1] || x[5] < y[5]",
    "[](x, y) -> x < 20",
    "[](x, y) -> true",
    "[](x, y) -> x",
    "[](x, y) -> x + y",
    // Keep the frame: a global read, a parameter assigned, a call that counts.
    "[](x, y) -> x < k",
    "[](x, y) -> (x += 0) < y",
    "[](x, y) -> counted(x) < y",
    "[](x, y) -> checked(x) < checked(y)",
};

// Defined before every setup: what the comparators above may use.
const char* const common = "var a = {}\nvar e = 0\nvar log = \"\"\nvar calls = 0\nvar k = 12\n"
                           "function counted(v)\n ++calls\n return v\nend\n"
                           "function checked(v)\n if v > 35\n  throw runtime.exception(\"too big \" + to_string(v))\n"
                           " end\n return v\nend\n";

std::string program(const elements& s, const std::string& sort_line) {
    return std::string(common) + s.setup + "try\n " + sort_line + "\ncatch x\n log = x.what\nend\n";
}

TEST(PairForm, SortsLikeTheCall) {
    hook_off off;
    for (const elements& s : sets)
        for (const char* c : comparators) {
            const std::string text = program(s, std::string("a.sort(") + c + ")");
            EXPECT_EQ(outcome(text, true), outcome(text, false)) << s.name << ", " << c;
        }
}

TEST(PairForm, ListSortsLikeTheCall) {
    hook_off off;
    // The list sort asks the form before every comparison, not through a shape.
    for (const elements& s : sets)
        for (const char* c : comparators) {
            const std::string text = program(s, std::string("a = a.to_list()\n a.sort(") + c + ")");
            EXPECT_EQ(outcome(text, true), outcome(text, false)) << s.name << ", " << c;
        }
}

TEST(PairForm, ComparatorAssignedDuringTheSortKeepsItsFunction) {
    hook_off off;
    const std::string text = std::string(common) +
                             "var cmp = [](x, y) -> x < y\n"
                             "function swap_cmp(v)\n cmp = [](p, q) -> p > q\n return v\nend\n"
                             "for i = 0, i < 40, ++i\n a.push_back((i * 37) % 41)\nend\n"
                             "a.sort(cmp)\na.sort([](x, y) -> swap_cmp(x) < y)\na.sort(cmp)\nlog = to_string(a)\n";
    EXPECT_EQ(outcome(text, true), outcome(text, false));
}

// The form is made for exactly the comparators that run no script code, read
// nothing but their parameters and constants, and can raise no error.
// The form keeps a pointer into the function: the run outlives it.
struct made {
    std::shared_ptr<context_type> ctx;
    std::unique_ptr<pair_form> form;
    explicit made(const std::string& lambda) : ctx(create_context({})) {
        std::istringstream in("var k = 1\nvar f = " + lambda + "\n");
        ctx->instance->compile(in);
        ctx->instance->interpret();
        const any& f = ctx->instance->scopes.get_var("f");
        if (f.is<callable>()) form = pair_form::of(f.unsafe_val<callable>().func.target<function>());
    }
    ~made() {
        form.reset();
        collect_garbage(ctx);
    }
};

TEST(PairForm, MadeOnlyForPlainComparisons) {
    struct row {
        const char* lambda;
        bool made;
        pair_form::shape shape;
    };
    using shape = pair_form::shape;
    const row rows[] = {
        {"[](x, y) -> x < y", true, shape::less},
        {"[](x, y) -> x > y", true, shape::less_swapped},
        {"[](x, y) -> y > x", true, shape::less},
        {"[](x, y) -> x <= y", true, shape::less_equal},
        {"[](x, y) -> x >= y", true, shape::less_equal_swapped},
        {"[](x, y) -> x == y", true, shape::other},
        {"[](x, y) -> x < x", true, shape::other},
        {"[](x, y) -> x % 10 < y && !(y == 3) || -x > 2 ^ y", true, shape::other},
        {"[](x, y) -> x[0] < y[1]", true, shape::other},
        {"[](x, y) -> x", true, shape::other},
        {"[](x, y) -> x < k", false, shape::other},
        {"[](x, y) -> (x += 1) < y", false, shape::other},
        {"[](x, y) -> x.size < y.size", false, shape::other},
        {"[](x, y) -> to_string(x) < y", false, shape::other},
        {"[](x, y) -> x < \"a\"", false, shape::other},
        {"[](x) -> x < 1", false, shape::other},
        {"[](x, y, z) -> x < y", false, shape::other},
        {"[](...x) -> true", false, shape::other},
        {"[](x, y) -> self == x", false, shape::other},
    };
    for (const row& r : rows) {
        const made m(r.lambda);
        EXPECT_EQ(m.form != nullptr, r.made) << r.lambda;
        if (m.form) {
            EXPECT_EQ(m.form->form_shape(), r.shape) << r.lambda;
        }
    }
}

TEST(PairForm, UnusableWhileAnythingWatches) {
    const made m("[](x, y) -> x < y");
    const std::unique_ptr<pair_form>& form = m.form;
    ASSERT_NE(form, nullptr);
    {
        hook_off off;
        EXPECT_TRUE(form->usable());
        current_process->is_sigint_raised.store(true);
        EXPECT_FALSE(form->usable());
        current_process->is_sigint_raised.store(false);
        EXPECT_TRUE(form->settled());
    }
    const bool was = step_hook_armed.exchange(true);
    EXPECT_FALSE(form->settled());
    step_hook_armed.store(was);
}

}  // namespace

}  // namespace pair_form_test

namespace pair_form_test {

namespace {

using namespace qx;

// Elements whose records carry every mark: constant, temporary (moved), linked
// (one record twice), shared scalars, private holders; sorted by the comparator
// itself with the form and by the call, the order, the records and their marks
// come out alike.
// numbers: mixed (every fourth a float), whole (every one), floats (every
// one) or whole_floats (every fourth a whole float, the others integers).
enum class numbers { mixed, whole, floats, whole_floats };

std::string sorted_marks(const std::string& lambda, bool bare, numbers kind = numbers::mixed) {
    pair_form::force_off(!bare);
    std::shared_ptr<context_type> ctx = create_context({});
    std::istringstream in("var f = " + lambda + "\n");
    ctx->instance->compile(in);
    ctx->instance->interpret();
    const any f = ctx->instance->scopes.get_var("f");
    std::vector<any> items;
    for (int i = 0; i < 40; ++i) {
        const bool float_one = kind == numbers::floats || (kind == numbers::mixed && i % 4 == 0);
        // Equal keys among the whole and the float ones: which record comes first shows.
        const int m = kind == numbers::mixed ? 41 : 13;
        const long double scale = kind == numbers::whole_floats ? 1.0L : 0.25L;
        const std::int64_t integer_scale = kind == numbers::whole_floats ? 1 : 100000;
        any v = float_one || (kind == numbers::whole_floats && i % 4 == 0)
                    ? any::make<numeric>(numeric((i * 37) % m * scale))
                    : any::make<numeric>(numeric(std::int64_t((i * 37) % m) * integer_scale));
        if (i % 5 == 1) v.content->protect_level = 2;
        if (i % 7 == 2) v.content->is_rvalue = true;
        items.push_back(v);
    }
    items.push_back(items[3]);                    // linked: one record twice
    // a shared scalar holder (a float for the floats)
    items.push_back(kind == numbers::floats ? any::make<numeric>(5.0L) : any::make<numeric>(5));
    items.push_back(any::make<bool>(true));       // a non-number: the call's error
    std::vector<const any::proxy*> records;
    for (const any& v : items) records.push_back(v.content);
    std::ostringstream os;
    for (std::size_t n : {items.size() - 1, items.size()}) {
        std::vector<any> work(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(n));
        try {
            qx_impl::comparator less(f);
            less.sort(work.begin(), work.end());
            os << "sorted\n";
        } catch (const std::exception& e) {
            os << e.what() << "\n";
        }
        for (const any& v : work) {
            std::size_t at = 0;
            while (records[at] != v.content) ++at;
            os << at << ":" << describe(v) << " count " << v.content->refcount << "\n";
        }
    }
    pair_form::force_off(false);
    items.clear();
    collect_garbage(ctx);
    return os.str();
}

TEST(PairForm, MarkedRecordsSortLikeTheCall) {
    hook_off off;
    for (const char* c : {"[](x, y) -> x < y", "[](x, y) -> y <= x", "[](x, y) -> x % 7 < y % 7"})
        for (numbers kind : {numbers::mixed, numbers::whole, numbers::floats, numbers::whole_floats})
            EXPECT_EQ(sorted_marks(c, true, kind), sorted_marks(c, false, kind)) << c << " " << int(kind);
}

}  // namespace

}  // namespace pair_form_test
