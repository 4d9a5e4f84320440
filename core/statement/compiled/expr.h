// Expressions compiled once into small nodes that give unboxed values: a number
// or a boolean without a record, or the record a name or an element holds, read
// in place. Only what can run no script code and change nothing is compiled:
// constants, names, + - * / % ^, comparisons of numbers and with null, unary
// minus, "!", "&&" and "||", elements of arrays and members of structures read
// in place, and the properties of this core's arrays, texts, lists, maps and
// sets that read their container alone (property_read). So a node that meets
// what it was not made for (another type, a division by zero, an index out of
// range, an empty array's back) answers false, having changed nothing, and its
// statement evaluates the whole tree the general way, which gives the same
// values, errors and effects.
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "lexer/tokens.h"
#include "quenscript/any.h"
#include "quenscript/integer_ops.h"
#include "quenscript/numeric.h"
#include "quenscript/value_types.h"
#include "runtime/eval/in_place.h"
#include "runtime/eval/leaf.h"
#include "runtime/name_space.h"
#include "runtime/runtime.h"
#include "statement/compiled/holds.h"

namespace qx::compiled {

// The six comparisons of two numbers in one shape: an order, or (in)equality.
template <class Cmp>
struct ordered {
    bool operator()(const numeric& a, const numeric& b) const noexcept { return numeric_compare(a, b, Cmp{}); }
};
template <bool Want>
struct equals {
    bool operator()(const numeric& a, const numeric& b) const noexcept { return numeric_equal(a, b) == Want; }
};
// Whether a comparison is an order (not an (in)equality).
template <class Test>
inline constexpr bool is_order = false;
template <class Cmp>
inline constexpr bool is_order<ordered<Cmp>> = true;

// pick.template of<Test>() for the comparison s, Test its operator; nullptr
// for any other signal. The one switch from a comparison to the instance of
// a form or loop made for it.
template <class Pick>
auto by_comparison(signal_types s, const Pick& pick) -> decltype(pick.template of<equals<true>>()) {
    switch (s) {
        case signal_types::less: return pick.template of<ordered<std::less<>>>();
        case signal_types::greater: return pick.template of<ordered<std::greater<>>>();
        case signal_types::less_equal: return pick.template of<ordered<std::less_equal<>>>();
        case signal_types::greater_equal: return pick.template of<ordered<std::greater_equal<>>>();
        case signal_types::equal: return pick.template of<equals<true>>();
        case signal_types::not_equal: return pick.template of<equals<false>>();
        default: return nullptr;
    }
}

// "/" as the general division: two integers give an integer when nothing
// remains; false for an integer zero divisor, the general path's error.
inline bool numeric_div(const numeric& x, const numeric& y, numeric& out) noexcept {
    if (x.is_integer && y.is_integer) {
        if (y.value.i == 0) return false;
        if (y.value.i == -1) {
            out = numeric(wrapping_neg(x.value.i));
            return true;
        }
        if (x.value.i % y.value.i == 0) {
            out = numeric(x.value.i / y.value.i);
            return true;
        }
    }
    out = numeric(x.as_float() / y.as_float());
    return true;
}

// "^" as the general power: always a float.
inline numeric numeric_pow(const numeric& x, const numeric& y) noexcept {
    return numeric(std::pow(x.as_float(), y.as_float()));
}

using qx_impl::any;
using node = runtime_type::node;

enum class kind : std::uint8_t { number, boolean, record };

// A node's result. A record is the slot of a name or an element, valid until
// anything but another compiled node runs.
struct value {
    kind k;
    bool b;
    const any* rec;
    numeric n;

    // The number given, or nullptr for anything else.
    [[gnu::always_inline]] const numeric* number() const noexcept {
        if (k == kind::number) [[likely]]
            return &n;
        if (k == kind::record && rec->is<numeric>()) return &in_place::read_number(*rec);
        return nullptr;
    }
    // The boolean given, into out; false for anything else.
    [[gnu::always_inline]] bool boolean(bool& out) const noexcept {
        if (k == kind::boolean) {
            out = b;
            return true;
        }
        if (k == kind::record && rec->is<bool>()) {
            out = in_place::read_boolean(*rec);
            return true;
        }
        return false;
    }
};

// One compiled node: its function, called directly. False: not made for what it
// met; nothing was changed.
struct expr {
    using eval_fn = bool (*)(const expr&, runtime_type&, value&);
    eval_fn eval;
    explicit expr(eval_fn f) noexcept : eval(f) {}
    virtual ~expr() = default;
    bool operator()(runtime_type& rt, value& out) const { return eval(*this, rt, out); }
};

// A name read where it is bound: through the scope the compiler fixed for it
// when it did, else by name, as the general path reads it.
struct name_ref {
    const node* at = nullptr;
    var_id* id = nullptr;
    std::uint8_t depth = node::not_fixed;

    static name_ref of(const node* n) noexcept {
        return {n, &static_cast<token_id*>(n->data)->id, n->fixed_depth};
    }
    // One test of the depth (not_fixed is past the limit too, and a fixed
    // depth past it is looked up as get_fixed would), then the scope's identity.
    [[gnu::always_inline]] any& get(runtime_type& rt) const {
        static_assert(node::not_fixed >= fixed_depth_limit);
        if (depth < fixed_depth_limit) [[likely]]
            return rt.scopes.get_fixed(*id, depth, at->fixed_slot);
        return get_slow(rt);
    }
    [[gnu::noinline]] any& get_slow(runtime_type& rt) const;
};

// The nodes of one statement's expressions, owned together.
class arena {
public:
    template <class T, class... A>
    T* make(A&&... args) {
        auto p = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = p.get();
        nodes.push_back(std::move(p));
        return raw;
    }

private:
    std::vector<std::unique_ptr<expr>> nodes;
};

// The property member (an identifier) of o, a library value that is no
// instance (a.size, s.size, a.back), into out: a number, or an element of o
// as a record. Only this core's own properties that read their container and
// nothing else are read (leaf::property_kind): any other property, a module's
// value, an empty array's end, is a miss, the general read's.
// Whether member names a property property_read may read (size, back,
// front): a member read of any other name needs no try of it.
bool property_name(const token_base* member) noexcept;

// The property the memo m holds read for o, as property_in_place reads it;
// false, having read nothing, where m does not answer for o (another
// receiver type, the table or its slot changed) or for an empty array's end.
[[gnu::always_inline]] inline bool memo_read(const qx::leaf::property_memo& m, const any& o, const token_base* member,
                                             value& out) noexcept {
    using qx::leaf::property_kind;
    if (!o.content || m.receiver != &typeid(*o.content->data)) return false;
    const name_space* ns = m.ext->get();
    const var_id& id = static_cast<const token_id*>(member)->id;
    if (!ns || id.scope != ns->scope->identity()) return false;
    const any& f = ns->scope->slot(id.slot);
    if (!f.content || f.content->data != m.property) return false;
    switch (m.kind) {
        case property_kind::array_size:
            out.n = numeric(static_cast<std::int64_t>(o.unsafe_cval<array_type>().size()));
            out.k = kind::number;
            return true;
        case property_kind::text_size:
            out.n = numeric(static_cast<std::int64_t>(o.unsafe_cval<std::string>().size()));
            out.k = kind::number;
            return true;
        case property_kind::array_back:
        case property_kind::array_front: {
            const array_type& a = o.unsafe_cval<array_type>();
            if (a.empty()) return false;
            out.rec = m.kind == property_kind::array_back ? &a.back() : &a.front();
            out.k = kind::record;
            return true;
        }
        default: return false;
    }
}

// memo: the reading node's memo slot, tried first and filled by the first
// read that finds an entry for it.
[[gnu::always_inline]] inline bool property_read(const any& o, const token_base* member, value& out,
                                                 const qx::leaf::property_memo_slot* memo = nullptr) {
    if (memo)
        if (const qx::leaf::property_memo* m = memo->get(); m && memo_read(*m, o, member, out)) [[likely]]
            return true;
    const int r = qx::leaf::property_in_place(o, member, out.n, out.rec, memo);
    if (!r) return false;
    out.k = r == 1 ? kind::number : kind::record;
    return true;
}

// The compiled form of the tree at n, or nullptr when any part of it is not
// compiled (the whole tree then takes the general path).
const expr* compile(const node* n, arena& a);

// n with the parentheses around it taken off.
const node* unwrap(const node* n) noexcept;

// True when n holds an identifier.
inline bool is_name(const node* n) noexcept { return n && n->data && n->data->type() == token_types::id; }

// The constant n holds, parentheses taken off, or nullptr.
inline const any* constant_at(const node* n) noexcept {
    n = unwrap(n);
    if (!n || !n->data || n->data->type() != token_types::value) return nullptr;
    return &static_cast<token_value*>(n->data)->data;
}

// A number or boolean constant at n, into out; false for anything else.
bool constant_of(const node* n, value& out);

// The signal at n; the end-of-line signal, which no expression holds, for a node
// holding no signal.
inline signal_types signal_at(const node* n) noexcept {
    if (!n || !n->data || n->data->type() != token_types::signal) return signal_types::endline;
    return static_cast<token_signal*>(n->data)->signal;
}

}  // namespace qx::compiled
