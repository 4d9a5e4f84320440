#include "statement/compiled/expr.h"

#include <functional>

#include "quenscript/integer_ops.h"
#include "quenscript/value_types.h"
#include "runtime/eval/in_place.h"
#include "runtime/eval/leaf.h"
#include "runtime/layout.h"
#include "statement/compiled/element.h"
#include "statement/compiled/member_place.h"
#include "statement/compiled/null_test.h"

namespace qx::compiled {

namespace {

// Deeper trees stay with the general path, which checks the stack as it recurses.
constexpr int max_depth = 48;

struct constant final : expr {
    value v;
    explicit constant(const any& c) : expr(eval_number) {
        v.rec = &c;
        if (c.is<numeric>()) {
            v.k = kind::number;
            v.n = in_place::read_number(c);
        } else if (c.is<bool>()) {
            v.k = kind::boolean;
            v.b = in_place::read_boolean(c);
            eval = eval_boolean;
        } else {
            v.k = kind::record;
            eval = eval_record;
        }
    }
    static bool eval_number(const expr& e, runtime_type&, value& out) {
        out.k = kind::number;
        out.n = static_cast<const constant&>(e).v.n;
        return true;
    }
    static bool eval_boolean(const expr& e, runtime_type&, value& out) {
        out.k = kind::boolean;
        out.b = static_cast<const constant&>(e).v.b;
        return true;
    }
    static bool eval_record(const expr& e, runtime_type&, value& out) {
        out.k = kind::record;
        out.rec = static_cast<const constant&>(e).v.rec;
        return true;
    }
};

struct name final : expr {
    name_ref ref;
    explicit name(const node* n) : expr(eval_name), ref(name_ref::of(n)) {}
    static bool eval_name(const expr& e, runtime_type& rt, value& out) {
        out.k = kind::record;
        out.rec = &static_cast<const name&>(e).ref.get(rt);
        return true;
    }
};

// Operands right before left, as the general path evaluates them.
struct binary final : expr {
    const expr* l;
    const expr* r;
    binary(eval_fn f, const expr* l, const expr* r) : expr(f), l(l), r(r) {}
};

// Both operands of b as numbers, right read before left: false for anything else.
// lv and rv keep what x and y point into.
[[gnu::always_inline]] inline bool numbers(const binary& b, runtime_type& rt, value& lv, value& rv,
                                           const numeric*& x, const numeric*& y) {
    if (!(*b.r)(rt, rv)) return false;
    y = rv.number();
    if (!y) return false;
    if (!(*b.l)(rt, lv)) return false;
    x = lv.number();
    return x != nullptr;
}

template <numeric (*op)(const numeric&, const numeric&)>
bool eval_arith(const expr& e, runtime_type& rt, value& out) {
    value lv, rv;
    const numeric *ln, *rn;
    if (!numbers(static_cast<const binary&>(e), rt, lv, rv, ln, rn)) return false;
    out.n = op(*ln, *rn);
    out.k = kind::number;
    return true;
}

bool eval_div(const expr& e, runtime_type& rt, value& out) {
    value lv, rv;
    const numeric *ln, *rn;
    if (!numbers(static_cast<const binary&>(e), rt, lv, rv, ln, rn) || !numeric_div(*ln, *rn, out.n)) return false;
    out.k = kind::number;
    return true;
}

// l op c, c a number constant on the right: read from the node, without a
// call to a node of its own (what the constant's node would give).
struct by_constant final : expr {
    const expr* l;
    numeric c;
    by_constant(eval_fn f, const expr* l, const numeric& c) : expr(f), l(l), c(c) {}
};

template <numeric (*op)(const numeric&, const numeric&)>
bool eval_arith_constant(const expr& e, runtime_type& rt, value& out) {
    const auto& b = static_cast<const by_constant&>(e);
    value lv;
    if (!(*b.l)(rt, lv)) return false;
    const numeric* x = lv.number();
    if (!x) return false;
    out.n = op(*x, b.c);
    out.k = kind::number;
    return true;
}

// The number constant at n, into out.
bool number_constant(const node* n, numeric& out) {
    const any* v = constant_at(n);
    if (!v || !v->is<numeric>()) return false;
    out = in_place::read_number(*v);
    return true;
}

// "&&" (And) and "||": each side a boolean, the left first, the right only when
// the left does not decide; the answer is a boolean. A side that is no boolean
// is the general path's error.
template <bool And>
bool eval_logic(const expr& e, runtime_type& rt, value& out) {
    const auto& b = static_cast<const binary&>(e);
    value v;
    bool x;
    if (!(*b.l)(rt, v) || !v.boolean(x)) return false;
    if (x == And) {
        if (!(*b.r)(rt, v) || !v.boolean(x)) return false;
    }
    out.b = x;
    out.k = kind::boolean;
    return true;
}

// Numbers only: any other pair may call a structure's own equality or order.
template <class Test>
bool eval_compare(const expr& e, runtime_type& rt, value& out) {
    value lv, rv;
    const numeric *ln, *rn;
    if (!numbers(static_cast<const binary&>(e), rt, lv, rv, ln, rn)) return false;
    out.b = Test{}(*ln, *rn);
    out.k = kind::boolean;
    return true;
}

// x == null and x != null (Equal false), the null constant on either side:
// answered by null_answer (null_test.h) from the record x gives, as the
// general "==" answers it for this core's pointers, numbers and booleans; a
// number or boolean without a record equals no null either. Anything else
// (an instance, whose equality may run script code; an empty slot) is a miss.
struct null_compare final : expr {
    const expr* x;
    null_compare(eval_fn f, const expr* x) : expr(f), x(x) {}
};

template <bool Equal>
bool eval_null_compare(const expr& e, runtime_type& rt, value& out) {
    value v;
    if (!(*static_cast<const null_compare&>(e).x)(rt, v)) return false;
    int r = 0;
    if (v.k == kind::record) {
        if (!v.rec->content) return false;
        if ((r = null_answer(*v.rec)) < 0) return false;
    }
    out.b = Equal ? r != 0 : r == 0;
    out.k = kind::boolean;
    return true;
}

// The null literal at n.
bool null_constant(const node* n) noexcept {
    const any* v = constant_at(n);
    return v && holder_word(*v) == core_word<pointer>() && !v->unsafe_cval<pointer>().target.content;
}

// a[i] on an array, i an integer inside it: the element, shared. Anything else
// (growth, a negative or fractional index, a map, a string) is general.
bool eval_element(const expr& e, runtime_type& rt, value& out) {
    const auto& b = static_cast<const binary&>(e);
    const any* at = element_of(*b.l, *b.r, rt);
    if (!at) return false;
    out.rec = at;
    out.k = kind::record;
    return true;
}

// a[i] where a is a name or a member place: the array read in place, without
// a node of its own (and its call); the rest as eval_element, the index
// first. Reading a name or a place runs nothing, so the order of the two
// reads shows only in which misses first, and a miss is the general path's.
struct name_element final : expr {
    name_ref array;
    const expr* index;
    name_element(const name_ref& a, const expr* i) : expr(eval_name_element), array(a), index(i) {}
    static bool eval_name_element(const expr& e, runtime_type& rt, value& out) {
        const auto& x = static_cast<const name_element&>(e);
        value iv;
        if (!(*x.index)(rt, iv)) return false;
        const numeric* i = iv.number();
        if (!i) return false;
        const any* at = element_at(x.array.get(rt), i);
        if (!at) return false;
        out.rec = at;
        out.k = kind::record;
        return true;
    }
};
struct place_element final : expr {
    place array;
    const expr* index;
    place_element(const place& a, const expr* i) : expr(routine(a)), array(a), index(i) {}
    template <int N, int Ix>
    static bool eval_place_element(const expr& e, runtime_type& rt, value& out) {
        const auto& x = static_cast<const place_element&>(e);
        value iv;
        if (!(*x.index)(rt, iv)) return false;
        const numeric* i = iv.number();
        if (!i) return false;
        const any* a = x.array.reach<N, Ix>(rt);
        if (!a) return false;
        const any* at = element_at(*a, i);
        if (!at) return false;
        out.rec = at;
        out.k = kind::record;
        return true;
    }
    static eval_fn routine(const place& p) noexcept {
        if (p.members == 1) return p.indexed ? eval_place_element<1, 1> : eval_place_element<1, 0>;
        return p.indexed ? eval_place_element<2, 1> : eval_place_element<2, 0>;
    }
};

struct unary final : expr {
    const expr* x;
    unary(eval_fn f, const expr* x) : expr(f), x(x) {}
};

bool eval_minus(const expr& e, runtime_type& rt, value& out) {
    value v;
    if (!(*static_cast<const unary&>(e).x)(rt, v)) return false;
    const numeric* n = v.number();
    if (!n) return false;
    out.n = n->is_integer ? numeric(wrapping_neg(n->value.i)) : numeric(-n->value.f);
    out.k = kind::number;
    return true;
}

bool eval_not(const expr& e, runtime_type& rt, value& out) {
    value v;
    bool b;
    if (!(*static_cast<const unary&>(e).x)(rt, v) || !v.boolean(b)) return false;
    out.b = !b;
    out.k = kind::boolean;
    return true;
}

// o.m and p->m, m an identifier: the member's slot, read in place where
// leaf::member reads it (an instance of this copy whose layout the identifier
// cached, no member function); anything else, and a pointer that is none,
// the general path's.
// A library value's property (a.size) where no instance's member is found:
// read as property_read reads it, when the member is named as one.
struct member_read final : expr {
    const expr* object;
    const var_id* id;
    const token_base* member;
    qx::leaf::property_memo_slot memo;
    member_read(eval_fn f, const expr* object, const token_base* member)
        : expr(f), object(object), id(&static_cast<const token_id*>(member)->id), member(member) {}
};

template <bool Arrow, bool Property>
bool eval_member(const expr& e, runtime_type& rt, value& out) {
    const auto& m = static_cast<const member_read&>(e);
    value ov;
    if (!(*m.object)(rt, ov) || ov.k != kind::record) return false;
    const any* o = ov.rec;
    if constexpr (Arrow)
        if (!(o = qx::leaf::member_object(*o, true))) return false;
    const any* v = qx::leaf::instance_member(*o, *m.id);
    if (!v) [[unlikely]]
        return Property && property_read(*o, m.member, out, &m.memo);
    out.rec = v;
    out.k = kind::record;
    return true;
}

// The member read at n, a dot or arrow; nullptr when its member is no
// identifier, its object is not compiled, or members are read by name (the
// reference for tests).
const expr* build_member(const node* n, signal_types s, arena& a, int depth);

const expr* build(const node* n, arena& a, int depth) {
    if (depth > max_depth) return nullptr;
    n = unwrap(n);
    if (!n || !n->data) return nullptr;
    token_base* tok = n->data;
    switch (tok->type()) {
        case token_types::id: return a.make<name>(n);
        case token_types::value: return a.make<constant>(static_cast<token_value*>(tok)->data);
        case token_types::signal: break;
        default: return nullptr;
    }
    const signal_types s = static_cast<token_signal*>(tok)->signal;
    expr::eval_fn f = nullptr;
    expr::eval_fn by_c = nullptr;  // the same with a number constant on the right
    bool is_unary = false;
    switch (s) {
        case signal_types::add: f = eval_arith<numeric_add>, by_c = eval_arith_constant<numeric_add>; break;
        case signal_types::sub: f = eval_arith<numeric_sub>, by_c = eval_arith_constant<numeric_sub>; break;
        case signal_types::mul: f = eval_arith<numeric_mul>, by_c = eval_arith_constant<numeric_mul>; break;
        case signal_types::div: f = eval_div; break;
        // A zero divisor gives NaN, as in the general remainder: no error.
        case signal_types::mod: f = eval_arith<numeric_mod>, by_c = eval_arith_constant<numeric_mod>; break;
        case signal_types::pow: f = eval_arith<numeric_pow>, by_c = eval_arith_constant<numeric_pow>; break;
        case signal_types::logic_and: f = eval_logic<true>; break;
        case signal_types::logic_or: f = eval_logic<false>; break;
        case signal_types::less: f = eval_compare<ordered<std::less<>>>; break;
        case signal_types::greater: f = eval_compare<ordered<std::greater<>>>; break;
        case signal_types::less_equal: f = eval_compare<ordered<std::less_equal<>>>; break;
        case signal_types::greater_equal: f = eval_compare<ordered<std::greater_equal<>>>; break;
        case signal_types::equal: f = eval_compare<equals<true>>; break;
        case signal_types::not_equal: f = eval_compare<equals<false>>; break;
        case signal_types::access: f = eval_element; break;
        case signal_types::minus: f = eval_minus, is_unary = true; break;
        case signal_types::logic_not: f = eval_not, is_unary = true; break;
        case signal_types::dot:
        case signal_types::arrow: return build_member(n, s, a, depth);
        default: return nullptr;
    }
    if (is_unary) {
        const expr* x = build(n->right, a, depth + 1);
        return x ? a.make<unary>(f, x) : nullptr;
    }
    if (s == signal_types::equal || s == signal_types::not_equal) {
        const bool right = null_constant(n->right);
        if (right || null_constant(n->left)) {
            const expr* x = build(right ? n->left : n->right, a, depth + 1);
            if (!x) return nullptr;
            return a.make<null_compare>(s == signal_types::equal ? eval_null_compare<true> : eval_null_compare<false>, x);
        }
    }
    numeric c;
    if (by_c && number_constant(n->right, c)) {
        const expr* l = build(n->left, a, depth + 1);
        return l ? a.make<by_constant>(by_c, l, c) : nullptr;
    }
    const expr* r = build(n->right, a, depth + 1);
    if (!r) return nullptr;
    const expr* l = build(n->left, a, depth + 1);
    if (!l) return nullptr;
    if (s == signal_types::access) {
        if (l->eval == name::eval_name) return a.make<name_element>(static_cast<const name*>(l)->ref, r);
        if (const place* p = place_of(l)) return a.make<place_element>(*p, r);
    }
    return a.make<binary>(f, l, r);
}

const expr* build_member(const node* n, signal_types s, arena& a, int depth) {
    if (!is_name(n->right) || member_layouts_off()) return nullptr;
    // A place reached from one name: one node, no node per step.
    if (place p; place::of(n, p)) return a.make<place_read>(p);
    const expr* object = build(n->left, a, depth + 1);
    if (!object) return nullptr;
    const token_base* m = n->right->data;
    const bool dot = s == signal_types::dot;
    const expr::eval_fn f = property_name(m) ? (dot ? eval_member<false, true> : eval_member<true, true>)
                                             : (dot ? eval_member<false, false> : eval_member<true, false>);
    return a.make<member_read>(f, object, m);
}

}  // namespace

bool property_name(const token_base* member) noexcept {
    if (!member || member->type() != token_types::id) return false;
    const std::string& name = static_cast<const token_id*>(member)->id.name;
    return name == "size" || name == "back" || name == "front";
}

any& name_ref::get_slow(runtime_type& rt) const {
    if (depth != node::not_fixed) return rt.scopes.get_fixed(*id, depth, at->fixed_slot);
    return rt.scopes.get_var(*id);
}

const node* unwrap(const node* n) noexcept {
    for (int i = 0; n && n->data && n->data->type() == token_types::expr && i < max_depth; ++i)
        n = static_cast<token_expr*>(n->data)->tree.root;
    return n;
}

bool constant_of(const node* n, value& out) {
    const any* v = constant_at(n);
    if (v && v->is<numeric>()) {
        out.k = kind::number;
        out.n = in_place::read_number(*v);
        return true;
    }
    if (v && v->is<bool>()) {
        out.k = kind::boolean;
        out.b = in_place::read_boolean(*v);
        return true;
    }
    return false;
}

const expr* compile(const node* n, arena& a) { return build(n, a, 0); }

}  // namespace qx::compiled
