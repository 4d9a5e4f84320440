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

}  // namespace

line::run_fn element_step_routine(line::shape s) {
    using shape = line::shape;
    switch (s) {
        case shape::element_increment: return run_element_step<1>;
        case shape::element_decrement: return run_element_step<-1>;
        case shape::element_add: return run_element_compound<plain_op<numeric_add>>;
        case shape::element_sub: return run_element_compound<plain_op<numeric_sub>>;
        case shape::element_mul: return run_element_compound<plain_op<numeric_mul>>;
        case shape::element_div: return run_element_compound<divide_op>;
        case shape::element_mod: return run_element_compound<plain_op<numeric_mod>>;
        case shape::element_pow: return run_element_compound<plain_op<numeric_pow>>;
        default: return nullptr;
    }
}

}  // namespace qx::compiled
