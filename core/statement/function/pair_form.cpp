/*
 * Turns the body of a two-parameter lambda into a small tree of nodes, each holding a function
 * pointer that computes one operator on borrowed argument records. pair_form::of checks the
 * function, has pair_form_builder translate the parsed body from the top down, and drops the whole
 * form if one part has no node. A finished form runs through run_tree, or through a direct
 * comparison when the body merely compares its two parameters. While running, a node that meets
 * something it does not handle returns false, which passes up through its parents and ends as -1.
 */
#include "statement/function/pair_form.h"

#include <atomic>
#include <functional>

#include "quenscript/integer_ops.h"
#include "runtime/layout.h"
#include "statement/compiled/element.h"
#include "statement/compiled/expr.h"
#include "statement/compiled/forms.h"
#include "statement/compiled/holds.h"
#include "statement/function/definition.h"
#include "statement/function/function.h"
#include "statement/resolve/names.h"

namespace qx {

// args: the two arguments, by parameter index.
struct pair_form::node {
    using eval_fn = bool (*)(const node&, const any* const* args, compiled::value&);
    eval_fn eval = nullptr;
    const node* l = nullptr;
    // A unary operator keeps its operand here and leaves l null.
    const node* r = nullptr;
    compiled::value c{};
    unsigned param = 0;
};

namespace {

using compiled::kind;
using compiled::value;
using tree_node_t = compiled::node;
using pair_args = const any* const*;

// Each node computes what the compiled expression node of the same operator
// computes (statement/compiled/expr.cpp), which is the general path's answer;
// anything else answers false, having changed nothing.

bool eval_param(const pair_form::node& n, pair_args args, value& out) {
    out.k = kind::record;
    // Lends the caller's record without copying it, so the value is good only while the arguments
    // live.
    out.rec = args[n.param];
    return true;
}

bool eval_constant(const pair_form::node& n, pair_args, value& out) {
    out = n.c;
    return true;
}

// Both operands as numbers, the right one first.
[[gnu::always_inline]] inline bool numbers(const pair_form::node& n, pair_args args, value& lv, value& rv,
                                           const numeric*& x, const numeric*& y) {
    // x and y may point into lv and rv, as they do for a computed operand, so the caller owns both
    // values and must keep them until the operator has run.
    if (!n.r->eval(*n.r, args, rv)) return false;
    y = rv.number();
    if (!y) return false;
    if (!n.l->eval(*n.l, args, lv)) return false;
    x = lv.number();
    return x != nullptr;
}

// The operator is a template argument, so each one gets its own function and a node needs no
// second indirect call to reach it.
template <numeric (*op)(const numeric&, const numeric&)>
bool eval_arith(const pair_form::node& n, pair_args args, value& out) {
    value lv, rv;
    const numeric *x, *y;
    if (!numbers(n, args, lv, rv, x, y)) return false;
    out.n = op(*x, *y);
    out.k = kind::number;
    return true;
}

// Division stands apart from eval_arith because numeric_div can decline a pair of numbers, and the
// node then declines as well.
bool eval_div(const pair_form::node& n, pair_args args, value& out) {
    value lv, rv;
    const numeric *x, *y;
    if (!numbers(n, args, lv, rv, x, y) || !compiled::numeric_div(*x, *y, out.n)) return false;
    out.k = kind::number;
    return true;
}

template <class Test>
bool eval_compare(const pair_form::node& n, pair_args args, value& out) {
    value lv, rv;
    const numeric *x, *y;
    if (!numbers(n, args, lv, rv, x, y)) return false;
    out.b = Test{}(*x, *y);
    out.k = kind::boolean;
    return true;
}

template <bool And>
bool eval_logic(const pair_form::node& n, pair_args args, value& out) {
    value v;
    bool x;
    if (!n.l->eval(*n.l, args, v) || !v.boolean(x)) return false;
    // The right side runs only when the left has not settled the answer: for "&&" after true, for
    // "||" after false. With false && r, x stays false and r is never evaluated, so an r that
    // would decline does no harm.
    if (x == And) {
        if (!n.r->eval(*n.r, args, v) || !v.boolean(x)) return false;
    }
    out.b = x;
    out.k = kind::boolean;
    return true;
}

// Gives the element's own record, not a copy, so the result can serve as the left operand of a
// further access, as in a[0][1].
bool eval_element(const pair_form::node& n, pair_args args, value& out) {
    const any* at = compiled::element_of([&](value& v) { return n.r->eval(*n.r, args, v); },
                                         [&](value& v) { return n.l->eval(*n.l, args, v); });
    if (!at) return false;
    out.rec = at;
    out.k = kind::record;
    return true;
}

bool eval_minus(const pair_form::node& n, pair_args args, value& out) {
    value v;
    if (!n.r->eval(*n.r, args, v)) return false;
    const numeric* x = v.number();
    if (!x) return false;
    // The smallest integer has no positive counterpart, and a plain minus on it would be undefined
    // signed overflow, so integers go through wrapping_neg.
    out.n = x->is_integer ? numeric(wrapping_neg(x->value.i)) : numeric(-x->value.f);
    out.k = kind::number;
    return true;
}

bool eval_not(const pair_form::node& n, pair_args args, value& out) {
    value v;
    bool b;
    if (!n.r->eval(*n.r, args, v) || !v.boolean(b)) return false;
    out.b = !b;
    out.k = kind::boolean;
    return true;
}

// Maps the tree's result to the form's answer: true is 1, false is 0. A body such as a - b
// evaluates without trouble but leaves a number, so it gives -1.
int run_tree(const pair_form::node& root, const any& a, const any& b) {
    const any* args[2] = {&a, &b};
    value v;
    bool r;
    if (root.eval(root, args, v) && v.boolean(r)) [[likely]]
        return r;
    return -1;
}

// The shape of a body that compares its parameters i and j by s.
pair_form::shape shape_of(signal_types s, int i, int j) {
    using shape = pair_form::shape;
    // With i and j different and both 0 or 1, i alone tells which way round the comparison stands.
    // For a > b, i is 0 and the shape is less_swapped, which tests b < a; for b > a, i is 1 and
    // the shape is less.
    if (i == j) return shape::other;
    switch (s) {
        case signal_types::less: return i == 0 ? shape::less : shape::less_swapped;
        case signal_types::greater: return i == 0 ? shape::less_swapped : shape::less;
        case signal_types::less_equal: return i == 0 ? shape::less_equal : shape::less_equal_swapped;
        case signal_types::greater_equal: return i == 0 ? shape::less_equal_swapped : shape::less_equal;
        default: return shape::other;
    }
}

template <pair_form::shape S>
int run_shape(const pair_form&, const any& a, const any& b) {
    return pair_form::compare<S>(a, b);
}

// Null for other, which tells of() to keep the tree walk.
pair_form::run_fn run_of(pair_form::shape s) {
    using shape = pair_form::shape;
    switch (s) {
        case shape::less: return run_shape<shape::less>;
        case shape::less_swapped: return run_shape<shape::less_swapped>;
        case shape::less_equal: return run_shape<shape::less_equal>;
        case shape::less_equal_swapped: return run_shape<shape::less_equal_swapped>;
        default: return nullptr;
    }
}

std::atomic<bool> pair_forms_off{false};

// Deeper bodies keep the call.
constexpr int max_body_depth = 48;

}  // namespace

struct pair_form_builder {
    pair_form& form;
    const function* f;

    // The form owns each node through a unique_ptr, so the raw pointers between nodes stay valid
    // when the vector grows.
    pair_form::node* make() {
        form.nodes.push_back(std::make_unique<pair_form::node>());
        return form.nodes.back().get();
    }

    // The parameter the name at n reads, or -1: only a name the resolver fixed
    // in the call's own scope, which holds the parameters and nothing else.
    int param_at(const tree_node_t* n) const {
        if (!compiled::is_name(n) || n->fixed_depth != 0) return -1;
        const std::string& name = static_cast<const token_id*>(n->data)->id.name;
        for (int k = 0; k < 2; ++k)
            if (f->mArgs[k] == name) return k;
        return -1;
    }

    // Translates one subtree, operands before the operator's own node. A null from any operand
    // makes the whole body unfit; nodes already made stay in the form and go when of() discards
    // it.
    const pair_form::node* build(const tree_node_t* n, int depth) {
        using namespace compiled;
        if (depth > max_body_depth) return nullptr;
        n = unwrap(n);
        if (!n || !n->data) return nullptr;
        switch (n->data->type()) {
            case token_types::id: {
                const int k = param_at(n);
                if (k < 0) return nullptr;
                pair_form::node* p = make();
                p->eval = eval_param;
                p->param = static_cast<unsigned>(k);
                return p;
            }
            case token_types::value: {
                const any& c = static_cast<const token_value*>(n->data)->data;
                pair_form::node* p = make();
                p->eval = eval_constant;
                // Points into the token, so the form must not outlive the function's parsed body.
                p->c.rec = &c;
                if (c.is<numeric>()) {
                    p->c.k = kind::number;
                    p->c.n = in_place::read_number(c);
                } else if (c.is<bool>()) {
                    p->c.k = kind::boolean;
                    p->c.b = in_place::read_boolean(c);
                } else {
                    return nullptr;
                }
                return p;
            }
            case token_types::signal: break;
            default: return nullptr;
        }
        pair_form::node::eval_fn e = nullptr;
        bool unary = false;
        switch (signal_at(n)) {
            case signal_types::add: e = eval_arith<numeric_add>; break;
            case signal_types::sub: e = eval_arith<numeric_sub>; break;
            case signal_types::mul: e = eval_arith<numeric_mul>; break;
            case signal_types::div: e = eval_div; break;
            case signal_types::mod: e = eval_arith<numeric_mod>; break;
            case signal_types::pow: e = eval_arith<numeric_pow>; break;
            case signal_types::logic_and: e = eval_logic<true>; break;
            case signal_types::logic_or: e = eval_logic<false>; break;
            case signal_types::less: e = eval_compare<ordered<std::less<>>>; break;
            case signal_types::greater: e = eval_compare<ordered<std::greater<>>>; break;
            case signal_types::less_equal: e = eval_compare<ordered<std::less_equal<>>>; break;
            case signal_types::greater_equal: e = eval_compare<ordered<std::greater_equal<>>>; break;
            case signal_types::equal: e = eval_compare<equals<true>>; break;
            case signal_types::not_equal: e = eval_compare<equals<false>>; break;
            case signal_types::access: e = eval_element; break;
            case signal_types::minus: e = eval_minus, unary = true; break;
            case signal_types::logic_not: e = eval_not, unary = true; break;
            default: return nullptr;
        }
        const pair_form::node* r = build(n->right, depth + 1);
        if (!r) return nullptr;
        const pair_form::node* l = nullptr;
        if (!unary) {
            l = build(n->left, depth + 1);
            if (!l) return nullptr;
        }
        pair_form::node* p = make();
        p->eval = e;
        p->l = l;
        p->r = r;
        return p;
    }
};

// Read by of() alone: forms already made go on answering. Relaxed order is enough, since the flag
// publishes no other data.
void pair_form::force_off(bool on) noexcept { pair_forms_off.store(on, std::memory_order_relaxed); }

pair_form::pair_form(const function* f) : breakpoint_(&f->mBreakpoint) {}

// Defined here because destroying the nodes needs the complete node type, which the header merely
// declares.
pair_form::~pair_form() = default;

std::unique_ptr<pair_form> pair_form::of(const function* f) {
    // A lambda with an expression body and two distinct parameters; a variadic
    // one, a member function and a "self" lambda bind more than those.
    if (!f || f->mCall != function::call_rl || f->mArgs.size() != 2 || f->mArgKeys.size() != 2 || !f->mStmt)
        return nullptr;
    if (names_fixed_off() || compiled::tree_walk_only() || member_layouts_off() ||
        pair_forms_off.load(std::memory_order_relaxed))
        return nullptr;
    // The constructor is private, out of reach of make_unique, hence the plain new.
    std::unique_ptr<pair_form> form(new pair_form(f));
    pair_form_builder b{*form, f};
    const tree_node_t* top = compiled::unwrap(lambda_body_tree(f->mStmt));
    form->root = b.build(top, 0);
    if (!form->root) return nullptr;
    form->run = [](const pair_form& p, const any& a, const any& b) { return run_tree(*p.root, a, b); };
    // A lone parameter or constant has no operator for signal_at to read, and a shape needs both
    // operands.
    if (form->root->eval != eval_param && form->root->eval != eval_constant && top->left && top->right) {
        const int i = b.param_at(compiled::unwrap(top->left));
        const int j = b.param_at(compiled::unwrap(top->right));
        if (i >= 0 && j >= 0) {
            form->shape_ = shape_of(compiled::signal_at(top), i, j);
            // Replaces the tree walk for the four ordered shapes. Other operators on two
            // parameters, such as a == b, give shape other and keep it.
            if (run_fn direct = run_of(form->shape_)) form->run = direct;
        }
    }
    return form;
}

}  // namespace qx
