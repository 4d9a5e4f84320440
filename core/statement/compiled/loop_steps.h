// The steps a fused loop runs inline (counted.h, element_loops.h): by one up
// or down, or by a leaf added or subtracted, each written once for the three
// ways a loop reaches the step's names, and the one switch from a step's shape
// to the loop instance that runs it.
#pragma once
#include "statement/compiled/forms.h"

namespace qx::compiled {

// A leaf read through the record its name was found in, or its constant.
struct held_leaf {
    const any* rec;
    const numeric* c;

    held_leaf(const leaf& l, runtime_type& rt) : rec(l.ref.at ? &l.ref.get(rt) : nullptr), c(&l.c) {}
    [[gnu::always_inline]] const numeric* number() const {
        if (!rec) return c;
        return holds<numeric>(*rec) ? &in_place::read_number(*rec) : nullptr;
    }
};

// Each step is true when done, false having changed nothing: run, through the
// step's form looking its names up; found, on the records found for them
// (found.h); held, on its target's record and the leaf held. strided: the
// step may be larger than one.
template <int Step>
struct count_by_one {
    static constexpr bool strided = false;
    [[gnu::always_inline]] static bool run(const line& f, runtime_type& rt) {
        return step_name<Step>(f, by_lookup{rt});
    }
    [[gnu::always_inline]] static bool found(const line& f, const found_records& at) {
        return step_name<Step>(f, by_records{at});
    }
    [[gnu::always_inline]] static bool held(const any& l, const held_leaf&) { return step_record<Step>(l); }
};
template <numeric (*op)(const numeric&, const numeric&)>
struct count_by_leaf {
    static constexpr bool strided = true;
    [[gnu::always_inline]] static bool run(const line& f, runtime_type& rt) {
        return compound_leaf<op>(f, by_lookup{rt});
    }
    [[gnu::always_inline]] static bool found(const line& f, const found_records& at) {
        return compound_leaf<op>(f, by_records{at});
    }
    [[gnu::always_inline]] static bool held(const any& l, const held_leaf& r) {
        return compound_record<op>(l, r.number());
    }
};

// pick.template of<Step>() for a loop whose step has the shape s;
// pick.other() for a step of any other shape.
template <class Pick>
auto by_step(line::shape s, const Pick& pick) -> decltype(pick.other()) {
    switch (s) {
        case line::shape::increment: return pick.template of<count_by_one<1>>();
        case line::shape::decrement: return pick.template of<count_by_one<-1>>();
        case line::shape::add_leaf: return pick.template of<count_by_leaf<numeric_add>>();
        case line::shape::sub_leaf: return pick.template of<count_by_leaf<numeric_sub>>();
        default: return pick.other();
    }
}

}  // namespace qx::compiled
