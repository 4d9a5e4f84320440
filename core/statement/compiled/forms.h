// The compiled forms that sit beside statements: a condition, and an expression
// whose value is dropped (an expression line, a loop's step). Each is built once,
// on the statement's first run, and keeps the statement's tree for the general
// path: a form that meets what it was not made for takes that path for the run,
// and one that keeps missing takes it for good, so that no node retries forever.
// A form does not check the stack: the statement that runs it does, or the
// compiled body around it, once per run (forms nest no deeper than they are).
#pragma once
#include <atomic>
#include <cstdint>

#include "quenscript/stack_guard.h"
#include "statement/compiled/expr.h"
#include "runtime/eval/in_place.h"
#include "statement/compiled/holds.h"

namespace qx::compiled {

// For tests only: QX_TEST_TREE_WALK set (to anything but empty or "0") in the
// environment builds every form for the general path alone, the reference that
// the compiled forms are compared with.
bool tree_walk_only() noexcept;
// For tests that compare both paths in one process: forms built from now on take
// the general path alone (true), or compile again (false).
void force_tree_walk(bool on) noexcept;

// A form made on first use. Tasks on worker threads may run the same statement:
// the first form installed wins, a form built meanwhile is dropped.
template <class T>
class lazy {
public:
    lazy() noexcept = default;
    lazy(const lazy&) = delete;
    lazy& operator=(const lazy&) = delete;
    ~lazy() { delete p.load(std::memory_order_relaxed); }

    template <class... A>
    [[gnu::always_inline]] const T& get(const A&... from) const {
        const T* f = p.load(std::memory_order_acquire);
        if (f) [[likely]]
            return *f;
        return make(from...);
    }

private:
    template <class... A>
    [[gnu::noinline]] const T& make(const A&... from) const {
        T* fresh = new T(from...);
        const T* seen = nullptr;
        if (p.compare_exchange_strong(seen, fresh, std::memory_order_acq_rel)) return *fresh;
        delete fresh;
        return *seen;
    }
    mutable std::atomic<const T*> p{nullptr};
};

// Misses a form takes before it keeps to the general path.
inline constexpr std::uint32_t miss_limit = 64;

// An operand that is a name or a number constant, read without a node.
struct leaf {
    name_ref ref;  // no node: the constant
    numeric c;
    // The constant's shared holder, or nullptr: a record holding it holds c.
    const void* shared = nullptr;

    // Fills out when n is such an operand.
    static bool of(const node* n, leaf& out);
    // The number it holds, or nullptr.
    [[gnu::always_inline]] const numeric* number(runtime_type& rt) const {
        if (!ref.at) return &c;
        return name_number(rt);
    }
    // The same for a leaf known to be a name.
    [[gnu::always_inline]] const numeric* name_number(runtime_type& rt) const {
        const any& v = ref.get(rt);
        return holds<numeric>(v) ? &in_place::read_number(v) : nullptr;
    }
    // Either, as Name says.
    template <bool Name>
    [[gnu::always_inline]] const numeric* read(runtime_type& rt) const {
        return Name ? name_number(rt) : number(rt);
    }
    // The number it holds, a name's read at rec, the record found for it.
    [[gnu::always_inline]] const numeric* number_at(const any* rec) const {
        if (!ref.at) return &c;
        return holds<numeric>(*rec) ? &in_place::read_number(*rec) : nullptr;
    }
    // number_at for a number in this core's holder (holds' first test alone):
    // nullptr also for one in another holder, which number_at then reads.
    // Name: the leaf is known to be a name.
    template <bool Name = false>
    [[gnu::always_inline]] const numeric* quick_number_at(const any* rec) const {
        if (!Name && !ref.at) return &c;
        if (rec->content && holder_word(*rec) == core_word<numeric>()) [[likely]]
            return &in_place::read_number(*rec);
        return nullptr;
    }
};

// The records a form's names read, found once by a loop for many passes
// (found.h): nullptr where the operand is no name.
struct found_records {
    const any* target = nullptr;
    const any* l = nullptr;
    const any* r = nullptr;
};

// A condition: a boolean, or the general path's answer and error.
class test {
public:
    // The condition's shape (README.md: what selects each, its check and the
    // general routine it matches), chosen once by select_test (select.h).
    enum class shape : std::uint8_t {
        general,         // eval_condition alone
        expr,            // compiled nodes (expr.h)
        element,         // name[leaf]
        not_element,     // !name[leaf]
        leaves,          // leaf against leaf
        names,           // name against name
        name_integer,    // name against an integer constant
        text_equal,      // name == "text" (either side)
        text_unequal,    // name != "text"
        element_text_equal,    // name[leaf] == "text"
        element_text_unequal,  // name[leaf] != "text"
        null_equal,            // name == null (either side)
        null_unequal,          // name != null
        dot_null_equal,        // name.member == null
        dot_null_unequal,      // name.member != null
        arrow_null_equal,      // name->member == null
        arrow_null_unequal,    // name->member != null
    };

    explicit test(const node* root);
    test(const test&) = delete;
    test& operator=(const test&) = delete;

    [[gnu::always_inline]] bool operator()(runtime_type& rt) const {
        const int r = check.load(std::memory_order_relaxed)(*this, rt);
        if (r >= 0) [[likely]]
            return r != 0;
        return missed(rt);
    }

    // 1 or 0, or -1 for a miss (nothing changed).
    using check_fn = int (*)(const test&, runtime_type&);
    // The same on the records of l and r found already (found_records).
    using found_fn = int (*)(const test&, const found_records&);

    // True when the condition takes the general path alone.
    bool general() const noexcept;
    // True when the test compares a name (l) with an integer constant (r).
    bool name_with_integer() const noexcept;

    arena nodes;
    const node* root;
    const expr* fast = nullptr;
    leaf l, r;
    const var_id* member = nullptr;  // l.member == null, l->member == null
    // The comparison of l and r when the test is one (leaves, names,
    // name_integer), else the end-of-line signal.
    signal_types compares = signal_types::endline;
    shape is = shape::general;
    mutable std::atomic<check_fn> check;
    mutable std::atomic<std::uint32_t> misses{0};
    // The check on found records, while check is not the general path's; or nullptr.
    found_fn found = nullptr;

private:
    bool missed(runtime_type& rt) const;
};

// The record of the name n when it holds an integer in this core's holder, in
// the scope its name was fixed to; nullptr for anything else (another type or
// holder, a name not where it was).
[[gnu::always_inline]] inline const any* fixed_integer_record(const name_ref& n, runtime_type& rt) noexcept {
    if (n.depth >= fixed_depth_limit) [[unlikely]]
        return nullptr;
    const domain_type& d = rt.scopes.fixed_scope(n.depth);
    if (d.identity() != n.id->scope) [[unlikely]]
        return nullptr;
    const any& v = d.slot(n.id->slot);
    if (!v.content || holder_word(v) != core_word<numeric>()) [[unlikely]]
        return nullptr;
    return in_place::read_number(v).is_integer ? &v : nullptr;
}

// The number of that record.
[[gnu::always_inline]] inline const numeric* fixed_name_integer(const name_ref& n, runtime_type& rt) noexcept {
    const any* v = fixed_integer_record(n, rt);
    return v ? &in_place::read_number(*v) : nullptr;
}

// An expression whose value nobody reads.
class line {
public:
    explicit line(const node* root);
    line(const line&) = delete;
    line& operator=(const line&) = delete;

    [[gnu::always_inline]] void operator()(runtime_type& rt) const {
        run.load(std::memory_order_relaxed)(*this, rt);
    }

    using run_fn = void (*)(const line&, runtime_type&);
    // The fast step on the records of its names found already: true when done,
    // false having changed nothing.
    using found_fn = bool (*)(const line&, const found_records&);

    // The line's shape (README.md: what selects each, its run and found
    // steps and the general routine it matches), chosen once by select_line
    // (select.h). A fused loop runs a step of the target by one or by the
    // leaf r inline, and a body of target[r] = fixed or target[r] = l.
    enum class shape : std::uint8_t {
        general,           // eval_discarded alone
        dropped,           // eval_node, the value dropped
        assign_evaluated,  // name = an expression no shape takes
        increment,         // ++name, name++
        decrement,         // --name, name--
        add_leaf,          // name += leaf
        sub_leaf,          // name -= leaf
        mul_leaf,          // name *= leaf
        append,            // name += a sum holding a text constant
        element_increment,  // ++a[i], a[i]++
        element_decrement,  // --a[i], a[i]--
        element_add,        // a[i] += x
        element_sub,        // a[i] -= x
        element_mul,        // a[i] *= x
        element_div,        // a[i] /= x
        element_mod,        // a[i] %= x
        element_pow,        // a[i] ^= x
        assign_constant,    // name = number constant
        assign_name,        // name = name
        assign_element,     // name = name[leaf]
        assign_dot_member,  // name = name.member
        assign_arrow_member,  // name = name->member
        assign_sum,         // name = leaf + leaf
        assign_difference,  // name = leaf - leaf
        assign_product,     // name = leaf * leaf
        assign_value,       // name = x
        add_value,          // name += x
        sub_value,          // name -= x
        mul_value,          // name *= x
        store_name,         // name[leaf] = name
        store_boolean,      // name[leaf] = boolean constant
        store_number,       // name[leaf] = number constant
        store_value,        // name[leaf] = x
        store_element,      // a[i] = x
        member_store,       // x.m op= e, ++p->m and their kin (member_store.h)
    };

    // What the forms read; public for the run functions.
    arena nodes;
    const node* root;
    name_ref target;                  // the name assigned or stepped
    const expr* source = nullptr;     // the value assigned
    const expr* index = nullptr;      // the element assigned: a[index]
    const expr* object = nullptr;
    leaf l, r;                        // name = l op r, name = r
    const var_id* member = nullptr;   // name = l.member, name = l->member
    qx::leaf::property_memo_slot memo;  // name = l.member read as a property
    value fixed{};                    // name[r] = a number or boolean constant
    shape is = shape::general;
    mutable std::atomic<run_fn> run;
    mutable std::atomic<std::uint32_t> misses{0};
    // The step on found records, while run is not the general path; or nullptr.
    found_fn found = nullptr;

    // The general path, after counting the miss.
    void missed(runtime_type& rt) const;
    // True when the line keeps to the general path.
    bool general() const noexcept;
};

// How a form reaches its names: each looked up where it is bound, or at the
// record a loop found for it. The fast steps below are written once for both.
struct by_lookup {
    runtime_type& rt;
    [[gnu::always_inline]] const any& target(const line& f) const { return f.target.get(rt); }
    [[gnu::always_inline]] const any& l(const line& f) const { return f.l.ref.get(rt); }
    [[gnu::always_inline]] const any& r(const line& f) const { return f.r.ref.get(rt); }
    [[gnu::always_inline]] const numeric* l_number(const line& f) const { return f.l.number(rt); }
    [[gnu::always_inline]] const numeric* r_number(const line& f) const { return f.r.number(rt); }
};
struct by_records {
    const found_records& at;
    [[gnu::always_inline]] const any& target(const line&) const { return *at.target; }
    [[gnu::always_inline]] const any& l(const line&) const { return *at.l; }
    [[gnu::always_inline]] const any& r(const line&) const { return *at.r; }
    [[gnu::always_inline]] const numeric* l_number(const line& f) const { return f.l.number_at(at.l); }
    [[gnu::always_inline]] const numeric* r_number(const line& f) const { return f.r.number_at(at.r); }
};

// A record "=" may write in place: what the general copy and swap leave in it
// is then the value written.
using in_place::writable;

// "=" of r into l, a record "=" may write, for two numbers or two pointers of
// this core's holders told by their first words: what in_place::assign_record
// does for them, without reaching their types; false, nothing changed, for
// anything else (which that takes).
[[gnu::always_inline]] inline bool assign_by_words(const any& l, const any& r) {
    if (!r.content || r.content->is_rvalue) return false;
    const void* w = holder_word(l);
    if (holder_word(r) != w) return false;
    if (w == core_word<numeric>()) [[likely]] {
        l.unsafe_assign<numeric>(r);
        return true;
    }
    if (w == core_word<pointer>() && r.content->protect_level <= 2) {
        in_place::assign_pointer(l, r);
        return true;
    }
    return false;
}

// The cases of assign_by_words that call nothing: for two numbers, the shared
// holder held already, two of this core's shared holders, or two private
// holders; for two pointers, assign_pointer_quick's. l is a record "=" may
// write, r a record (its content tested here). False, nothing changed, for
// the rest, which the caller hands to a step out of line as its last call: a
// step made of these alone then needs no frame.
[[gnu::always_inline]] inline bool assign_calling_nothing(const any& l, const any& r) noexcept {
    if (!r.content || r.content->is_rvalue) return false;
    const void* w = holder_word(l);
    if (holder_word(r) != w) return false;
    if (w == core_word<numeric>()) [[likely]] {
        using shared = qx_impl::shared_scalars<numeric>;
        auto* const rh = static_cast<any::holder<numeric>*>(r.content->data);
        auto* const h = static_cast<any::holder<numeric>*>(l.content->data);
        if (rh->marked()) {
            if (rh == h) return true;
            // unsafe_assign's replace, its old holder one that needs no kill.
            if (!h->marked() || !shared::owns(rh) || !shared::owns(h)) return false;
            l.content->data = rh;
            return true;
        }
        if (h->marked()) return false;
        h->held = rh->held;
        return true;
    }
    return w == core_word<pointer>() && r.content->protect_level <= 2 && in_place::assign_pointer_quick(l, r);
}

// l = l op b for two integers, l a number record that may be written and holds
// a private holder: the result written where it is, which is what store_number
// leaves there (an integer); false, nothing changed, for anything else.
template <std::int64_t (*iop)(std::int64_t, std::int64_t)>
[[gnu::always_inline]] inline bool integer_in_place(const any& l, const numeric& b) noexcept {
    auto* h = static_cast<any::holder<numeric>*>(l.content->data);
    if (!h->held.is_integer || !b.is_integer || h->marked()) return false;
    h->held.value.i = iop(h->held.value.i, b.value.i);
    return true;
}

// The integer step of a number operation, or nullptr.
template <numeric (*op)(const numeric&, const numeric&)>
inline constexpr std::int64_t (*integer_op)(std::int64_t, std::int64_t) = nullptr;
template <>
inline constexpr std::int64_t (*integer_op<numeric_add>)(std::int64_t, std::int64_t) = wrapping_add;
template <>
inline constexpr std::int64_t (*integer_op<numeric_sub>)(std::int64_t, std::int64_t) = wrapping_sub;
template <>
inline constexpr std::int64_t (*integer_op<numeric_mul>)(std::int64_t, std::int64_t) = wrapping_mul;

// The fast steps of the forms, each true when done, false having changed
// nothing (the general path's then). A counted loop runs the same code inline.

// Two names or number constants compared, right read before left: 1 or 0, or
// -1 for anything but two numbers. Names: both are names.
template <class Test, bool Names>
[[gnu::always_inline]] inline int compare_leaves(const test& t, runtime_type& rt) {
    const numeric* b = t.r.read<Names>(rt);
    if (!b) [[unlikely]]
        return -1;
    const numeric* a = t.l.read<Names>(rt);
    if (!a) [[unlikely]]
        return -1;
    return Test{}(*a, *b);
}

// The same comparison of the leaves at the records found for them.
template <class Test>
[[gnu::always_inline]] inline int compare_found(const test& t, const found_records& at) {
    const numeric* b = t.r.number_at(at.r);
    if (!b) [[unlikely]]
        return -1;
    const numeric* a = t.l.number_at(at.l);
    if (!a) [[unlikely]]
        return -1;
    return Test{}(*a, *b);
}

// ++name, name++ and their kin, their value dropped: the general step's checks.
// The step of the record l, the name's.
template <int Step>
[[gnu::always_inline]] inline bool step_record(const any& l) {
    if (holds<numeric>(l) && l.content->protect_level <= qx_impl::write_limit) [[likely]] {
        if (integer_in_place<wrapping_add>(l, numeric(Step))) [[likely]]
            return true;
        in_place::store_number(l, numeric_add(in_place::read_number(l), numeric(Step)));
        return true;
    }
    return false;
}
template <int Step, class Names>
[[gnu::always_inline]] inline bool step_name(const line& f, const Names& names) {
    return step_record<Step>(names.target(f));
}

// name += r and its kin, r a name or number constant. The step of the record
// l, the name's, by b, the number r holds (nullptr for none).
template <numeric (*op)(const numeric&, const numeric&)>
[[gnu::always_inline]] inline bool compound_record(const any& l, const numeric* b) {
    if (b && writable(l) && holds<numeric>(l)) [[likely]] {
        if constexpr (integer_op<op> != nullptr)
            if (integer_in_place<integer_op<op>>(l, *b)) [[likely]]
                return true;
        in_place::store_number(l, op(in_place::read_number(l), *b));
        return true;
    }
    return false;
}
template <numeric (*op)(const numeric&, const numeric&), class Names>
[[gnu::always_inline]] inline bool compound_leaf(const line& f, const Names& names) {
    if (const numeric* b = names.r_number(f)) [[likely]]
        return compound_record<op>(names.target(f), b);
    return false;
}

}  // namespace qx::compiled
