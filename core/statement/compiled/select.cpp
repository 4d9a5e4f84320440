#include "statement/compiled/select.h"

#include <string>

#include "runtime/eval/sum_operands.h"
#include "runtime/layout.h"
#include "statement/compiled/call_test.h"
#include "statement/compiled/found.h"
#include "statement/compiled/member_store.h"
#include "statement/compiled/native_test.h"
#include "statement/compiled/null_test.h"
#include "statement/compiled/text_test.h"

namespace qx::compiled {

namespace {

// --- lines ------------------------------------------------------------------

using line_shape = line::shape;

// Whether leaf::value gives nothing for n (so the in-place step of "=" reads
// no operand): no name, constant, member read or empty node.
bool no_leaf(const node* n) {
    if (!n || !n->data) return false;
    const token_types t = n->data->type();
    if (t == token_types::id || t == token_types::value) return false;
    if (t != token_types::signal) return true;
    const signal_types s = signal_at(n);
    return s != signal_types::dot && s != signal_types::arrow;
}

// One side a node, the other an empty operand (++x, x--): that node, else nullptr.
const node* stepped(const node* n) noexcept {
    if (!n->left || !n->right || !n->left->data == !n->right->data) return nullptr;
    return n->left->data ? n->left : n->right;
}

// a[i] op= x, ++a[i] and their kin, every operand compiled: the element
// steps (element_steps.h); general when n is none.
line_shape element_step(line& f, const node* n, signal_types s) {
    line_shape shape;
    const node* target = n->left;
    switch (s) {
        case signal_types::increase:
        case signal_types::decrease:
            target = stepped(n);
            if (!target) return line_shape::general;
            shape = s == signal_types::increase ? line_shape::element_increment : line_shape::element_decrement;
            break;
        case signal_types::add_assign: shape = line_shape::element_add; break;
        case signal_types::sub_assign: shape = line_shape::element_sub; break;
        case signal_types::mul_assign: shape = line_shape::element_mul; break;
        case signal_types::div_assign: shape = line_shape::element_div; break;
        case signal_types::mod_assign: shape = line_shape::element_mod; break;
        case signal_types::pow_assign: shape = line_shape::element_pow; break;
        default: return line_shape::general;
    }
    if (signal_at(target) != signal_types::access || !target->left || !target->right) return line_shape::general;
    const expr* source = nullptr;
    if (s != signal_types::increase && s != signal_types::decrease) {
        source = compile(n->right, f.nodes);
        if (!source) return line_shape::general;
    }
    const expr* index = compile(target->right, f.nodes);
    const expr* object = index ? compile(target->left, f.nodes) : nullptr;
    if (!object) return line_shape::general;
    f.source = source;
    f.index = index;
    f.object = object;
    return shape;
}

// name += a + b + ..., a text constant among the operands of the sum's first
// few steps: decided by the shape alone, so no other "+=" pays for it.
bool appends(const node* n) {
    if (member_layouts_off() || !is_name(n->left)) return false;
    const node* x = unwrap(n->right);
    if (!sum_operands::is_sum(x)) return false;
    auto is_text = [](const node* c) {
        const any* v = constant_at(c);
        return v && v->is<std::string>();
    };
    bool text = false;
    std::size_t k = 0;
    do {
        text = text || is_text(x->right);
        x = x->left;
    } while (++k < sum_operands::most && sum_operands::is_sum(x));
    return text || is_text(x);
}

// name = r, r a leaf, an element, a member or two leaves; general for any
// other right side.
line_shape assign_shape(line& f, const node* n) {
    const node* v = unwrap(n->right);
    const signal_types op = signal_at(v);
    if (leaf::of(v, f.r)) {
        f.target = name_ref::of(n->left);
        return f.r.ref.at ? line_shape::assign_name : line_shape::assign_constant;
    }
    if (op == signal_types::access && leaf::of(v->right, f.r) && is_name(unwrap(v->left))) {
        f.l.ref = name_ref::of(unwrap(v->left));
        f.target = name_ref::of(n->left);
        return line_shape::assign_element;
    }
    // The reference for tests reads members by name.
    if ((op == signal_types::dot || op == signal_types::arrow) && is_name(unwrap(v->left)) && is_name(v->right) &&
        !member_layouts_off()) {
        f.l.ref = name_ref::of(unwrap(v->left));
        f.member = &static_cast<token_id*>(v->right->data)->id;
        f.target = name_ref::of(n->left);
        return op == signal_types::dot ? line_shape::assign_dot_member : line_shape::assign_arrow_member;
    }
    if ((op == signal_types::add || op == signal_types::sub || op == signal_types::mul) && leaf::of(v->right, f.r) &&
        leaf::of(v->left, f.l)) {
        f.target = name_ref::of(n->left);
        return op == signal_types::add   ? line_shape::assign_sum
               : op == signal_types::sub ? line_shape::assign_difference
                                         : line_shape::assign_product;
    }
    return line_shape::general;
}

// "=", "+=", "-=" and "*=".
line_shape assignment(line& f, const node* n, signal_types s) {
    if (s == signal_types::add_assign && appends(n)) {
        f.target = name_ref::of(n->left);
        return line_shape::append;
    }
    if (is_name(n->left) && s != signal_types::assign && leaf::of(n->right, f.r)) {
        f.target = name_ref::of(n->left);
        return s == signal_types::add_assign   ? line_shape::add_leaf
               : s == signal_types::sub_assign ? line_shape::sub_leaf
                                               : line_shape::mul_leaf;
    }
    if (is_name(n->left) && s == signal_types::assign)
        if (const line_shape a = assign_shape(f, n); a != line_shape::general) return a;
    // The right side in compiled nodes.
    f.source = compile(n->right, f.nodes);
    if (!f.source) {
        return s == signal_types::assign && is_name(n->left) && no_leaf(n->right) ? line_shape::assign_evaluated
                                                                                  : line_shape::general;
    }
    if (is_name(n->left)) {
        f.target = name_ref::of(n->left);
        return s == signal_types::assign       ? line_shape::assign_value
               : s == signal_types::add_assign ? line_shape::add_value
               : s == signal_types::sub_assign ? line_shape::sub_value
                                               : line_shape::mul_value;
    }
    if (s != signal_types::assign || signal_at(n->left) != signal_types::access) return line_shape::general;
    // An element stored: name[leaf], else a[i] in compiled nodes.
    if (is_name(unwrap(n->left->left)) && leaf::of(n->left->right, f.r)) {
        f.target = name_ref::of(unwrap(n->left->left));
        if (is_name(unwrap(n->right))) {
            f.l.ref = name_ref::of(unwrap(n->right));
            return line_shape::store_name;
        }
        if (!constant_of(n->right, f.fixed)) return line_shape::store_value;
        return f.fixed.k == kind::boolean ? line_shape::store_boolean : line_shape::store_number;
    }
    f.index = compile(n->left->right, f.nodes);
    f.object = f.index ? compile(n->left->left, f.nodes) : nullptr;
    return f.object ? line_shape::store_element : line_shape::general;
}

// --- conditions -------------------------------------------------------------

using test_shape = test::shape;

// Whether s is a comparison, and whether it is an order (no equality), as
// by_comparison (expr.h) tells them.
struct comparison_pick {
    bool orders_only;
    template <class Test>
    const comparison_pick* of() const noexcept {
        return !orders_only || is_order<Test> ? this : nullptr;
    }
};
bool is_comparison(signal_types s) noexcept { return by_comparison(s, comparison_pick{false}) != nullptr; }
bool orders(signal_types s) noexcept { return by_comparison(s, comparison_pick{true}) != nullptr; }

// name[r] and !name[r], into t's l and r; general for anything else.
test_shape element_shape(test& t, const node* n) {
    const bool negated = signal_at(n) == signal_types::logic_not;
    // "!" is unary: its operand is on the right, with nothing on the left.
    if (negated && n->left && n->left->data) return test_shape::general;
    const node* a = negated ? unwrap(n->right) : n;
    if (signal_at(a) != signal_types::access || !is_name(unwrap(a->left)) || !leaf::of(a->right, t.r))
        return test_shape::general;
    t.l.ref = name_ref::of(unwrap(a->left));
    return negated ? test_shape::not_element : test_shape::element;
}

// x == "text" and x != "text", the constant on either side, x a name or
// name[r]; general for anything else.
test_shape text_shape(test& t, const node* n) {
    const signal_types s = signal_at(n);
    if ((s != signal_types::equal && s != signal_types::not_equal) || member_layouts_off()) return test_shape::general;
    const std::string* text = text_at(n->right);
    const node* x = unwrap(n->left);
    if (!text) {
        text = text_at(n->left);
        x = unwrap(n->right);
    }
    if (!text) return test_shape::general;
    const bool want = s == signal_types::equal;
    if (is_name(x)) {
        t.l.ref = name_ref::of(x);
        hold_text(t, *text);
        return want ? test_shape::text_equal : test_shape::text_unequal;
    }
    if (signal_at(x) == signal_types::access && is_name(unwrap(x->left)) && leaf::of(x->right, t.r)) {
        t.l.ref = name_ref::of(unwrap(x->left));
        hold_text(t, *text);
        return want ? test_shape::element_text_equal : test_shape::element_text_unequal;
    }
    return test_shape::general;
}

}  // namespace

line::shape select_line(line& f, const node* n) {
    if (tree_walk_only() || !n || !n->data || n->data->type() != token_types::signal) return line_shape::general;
    const signal_types s = signal_at(n);
    if (const line_shape e = element_step(f, n, s); e != line_shape::general) return e;
    if (member_store(f, n, s)) return line_shape::member_store;
    switch (s) {
        case signal_types::increase:
        case signal_types::decrease: {
            const node* x = stepped(n);
            if (!x || !is_name(x)) return line_shape::general;
            f.target = name_ref::of(x);
            return s == signal_types::increase ? line_shape::increment : line_shape::decrement;
        }
        case signal_types::assign:
        case signal_types::add_assign:
        case signal_types::sub_assign:
        case signal_types::mul_assign: return assignment(f, n, s);
        // eval_discarded takes anything else to parse_expr.
        default: return line_shape::dropped;
    }
}

test::shape select_test(test& t, const node* n) {
    if (tree_walk_only()) return test_shape::general;
    const node* top = unwrap(n);
    if ((t.fast = native_test(top, t.nodes))) return test_shape::expr;
    if ((t.fast = call_test(top, t.nodes))) return test_shape::expr;
    if (const test_shape e = element_shape(t, top); e != test_shape::general) return e;
    const signal_types s = signal_at(top);
    if (is_comparison(s) && leaf::of(top->right, t.r) && leaf::of(top->left, t.l)) {
        t.compares = s;
        if (t.r.ref.at && t.l.ref.at) return test_shape::names;
        return t.name_with_integer() ? test_shape::name_integer : test_shape::leaves;
    }
    if (const test_shape x = text_shape(t, top); x != test_shape::general) return x;
    if (const test_shape x = null_shape(t, top); x != test_shape::general) return x;
    t.fast = compile(n, t.nodes);
    return t.fast ? test_shape::expr : test_shape::general;
}

counted::shape select_loop(const test& cond, const line* step, const body& pass) {
    using loop_shape = counted::shape;
    if (tree_walk_only()) return loop_shape::none;
    if (!is_comparison(cond.compares)) {
        // A while whose condition has a step on found records of its own.
        if (step || !cond.found || cond.general()) return loop_shape::none;
        return may_run_quiet(pass) ? loop_shape::while_test_quiet : loop_shape::while_test_checked;
    }
    const bool quiet = may_run_quiet(pass);
    if (!step) return quiet ? loop_shape::while_quiet : loop_shape::while_checked;
    // A body of one element store or one if on an element, under an order and
    // a step by one or by a leaf: the element loops (element_loops.h).
    const bool counts = step->is == line_shape::increment || step->is == line_shape::decrement ||
                        step->is == line_shape::add_leaf || step->is == line_shape::sub_leaf;
    if (counts && orders(cond.compares) && pass.list().size() == 1) {
        const body::entry& e = pass.list().front();
        // A condition that keeps missing keeps to the general path.
        if (e.run == body::how::if_ && (e.cond->is == test_shape::element || e.cond->is == test_shape::not_element) &&
            !e.cond->general())
            return loop_shape::element_if;
        if (e.run == body::how::line && (e.form->is == line_shape::store_boolean ||
                                         e.form->is == line_shape::store_number || e.form->is == line_shape::store_name))
            return loop_shape::element_store;
    }
    return quiet ? loop_shape::for_quiet : loop_shape::for_checked;
}

}  // namespace qx::compiled
