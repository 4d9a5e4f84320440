#include "statement/compiled/element_steps.h"

#include "quenscript/integer_ops.h"
#include "quenscript/value_types.h"
#include "runtime/eval/in_place.h"
#include "statement/compiled/element.h"

namespace qx::compiled {

namespace {

// x op y into out; false where the general operator raises instead.
using element_op = bool (*)(const numeric&, const numeric&, numeric&);

template <numeric (*op)(const numeric&, const numeric&)>
bool plain_op(const numeric& x, const numeric& y, numeric& out) {
    out = op(x, y);
    return true;
}

bool divide_op(const numeric& x, const numeric& y, numeric& out) { return numeric_div(x, y, out); }

// a[i] op= x: the right side first, then the element; the marks that the
// general compound assignment checks.
template <element_op op>
void run_element_compound(const line& f, runtime_type& rt) {
    value v;
    if ((*f.source)(rt, v)) [[likely]] {
        if (const numeric* x = v.number()) [[likely]] {
            const any* e = element_of(*f.object, *f.index, rt);
            numeric out;
            if (e && e->is<numeric>() && in_place::writable(*e) && op(in_place::read_number(*e), *x, out)) [[likely]] {
                in_place::store_number(*e, out);
                return;
            }
        }
    }
    f.missed(rt);
}

// ++a[i] and its kin: the general step's checks (its protection limit, no
// test of the temporary mark).
template <int Step>
void run_element_step(const line& f, runtime_type& rt) {
    const any* e = element_of(*f.object, *f.index, rt);
    if (e && e->is<numeric>() && e->content->protect_level <= qx_impl::write_limit) [[likely]] {
        in_place::store_number(*e, numeric_add(in_place::read_number(*e), numeric(Step)));
        return;
    }
    f.missed(rt);
}

bool is_element_access(const node* n) noexcept { return n && signal_at(n) == signal_types::access; }

}  // namespace

bool element_step_form(line& f, const node* n) {
    const signal_types s = signal_at(n);
    line::run_fn fast = nullptr;
    const node* target = nullptr;
    switch (s) {
        case signal_types::increase:
        case signal_types::decrease:
            // One side the element, the other an empty operand.
            if (!n->left || !n->right || !n->left->data == !n->right->data) return false;
            target = n->left->data ? n->left : n->right;
            fast = s == signal_types::increase ? run_element_step<1> : run_element_step<-1>;
            break;
        case signal_types::add_assign: fast = run_element_compound<plain_op<numeric_add>>; break;
        case signal_types::sub_assign: fast = run_element_compound<plain_op<numeric_sub>>; break;
        case signal_types::mul_assign: fast = run_element_compound<plain_op<numeric_mul>>; break;
        case signal_types::div_assign: fast = run_element_compound<divide_op>; break;
        case signal_types::mod_assign: fast = run_element_compound<plain_op<numeric_mod>>; break;
        case signal_types::pow_assign: fast = run_element_compound<plain_op<numeric_pow>>; break;
        default: return false;
    }
    if (!target) target = n->left;
    if (!is_element_access(target)) return false;
    const expr* source = nullptr;
    if (!target->left || !target->right) return false;
    if (s != signal_types::increase && s != signal_types::decrease) {
        source = compile(n->right, f.nodes);
        if (!source) return false;
    }
    const expr* index = compile(target->right, f.nodes);
    const expr* object = index ? compile(target->left, f.nodes) : nullptr;
    if (!object) return false;
    f.source = source;
    f.index = index;
    f.object = object;
    f.run.store(fast, std::memory_order_relaxed);
    return true;
}

}  // namespace qx::compiled
