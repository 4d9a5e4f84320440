// Element stores and element conditions of the compiled forms, a[i] = v and
// a[i], !a[i], shared by the forms that make them and the loops that run
// them inline (element_loops.h): each store is true when done, false having
// changed nothing, for the general path.
#pragma once
#include <cstdint>

#include "quenscript/value_types.h"
#include "runtime/eval/in_place.h"
#include "statement/compiled/element.h"
#include "statement/compiled/expr.h"
#include "statement/compiled/forms.h"
#include "statement/compiled/holds.h"

namespace qx::compiled {

using in_place::writable;

// "=" of v into the record l, in place when the general path's result is the
// same; false (nothing changed) otherwise.
[[gnu::always_inline]] inline bool store(const any& l, const value& v) {
    switch (v.k) {
        case kind::number:
            if (!writable(l) || !holds<numeric>(l)) return false;
            in_place::assign_number(l, v.n);
            return true;
        case kind::boolean:
            if (!writable(l) || !holds<bool>(l)) return false;
            in_place::assign_boolean(l, v.b);
            return true;
        case kind::record:
            // A temporary on the right gives its record away: the general path's.
            if (!v.rec->content || v.rec->content->is_rvalue || !writable(l)) return false;
            return assign_by_words(l, *v.rec) || in_place::assign_record(l, *v.rec);
    }
    return false;
}

// The holder make gives for a copy of v, a number, boolean or one of this
// core's pointers; nullptr for anything else, the general path's.
[[gnu::always_inline]] inline any::baseHolder* copy_for_growth(const value& v) {
    if (v.k == kind::number) return any::new_holder<numeric>(v.n);
    if (v.k == kind::boolean) return any::new_holder<bool>(v.b);
    const any& r = *v.rec;
    if (!r.content || r.content->is_rvalue) return nullptr;
    if (holds<numeric>(r)) return any::new_holder<numeric>(in_place::read_number(r));
    if (holds<bool>(r) && r.content->protect_level <= 2) return any::new_holder<bool>(in_place::read_boolean(r));
    if (&typeid(*r.content->data) == &typeid(any::holder<pointer>) && r.content->protect_level <= 2) {
        // What its duplicate gives, without the call.
        const pointer& p = r.unsafe_cval<pointer>();
        if (!p.target.content) return null_holder;
        return any::holder<pointer>::allocator.alloc(p);
    }
    return nullptr;
}

// a[i] = v with i at or past the end of the array a: what the general path
// leaves, made directly. It grows a with a 0 in each new place, then assigns
// v into the last one, a number, boolean or pointer: the copy it assigns is a
// fresh holder of the value (or its shared one), so the new element is a
// plain record holding that. Other values, a record whose copy
// may fail or that gives itself away (a temporary), an index that is no
// integer, a negative one, one past the cap and an array that may not be
// written take the general path, which also raises the errors. False then,
// with nothing changed.
[[gnu::noinline]] inline bool grow_past(array_type& arr, std::uint64_t at, std::uint64_t size, const value& v) {
    if (at - size >= in_place::max_growth) return false;
    any::baseHolder* data = copy_for_growth(v);
    if (!data) return false;
    any last(any::new_record(data, 0));
    for (std::uint64_t k = size; k < at; ++k) arr.push_back(any::make<numeric>(0));
    arr.push_back(std::move(last));
    return true;
}

// The same; a value put right at the end, as a loop filling an array does for
// each element, takes no temporary handle. Constant: v is a number or boolean
// (a constant store's), one test less.
template <bool Constant>
[[gnu::noinline]] bool grow(const any& a, const numeric* i, const value& v) {
    if (!i || !i->is_integer || i->value.i < 0 || !holds<array_type>(a) ||
        a.content->protect_level > qx_impl::write_limit)
        return false;
    array_type& arr = a.unsafe_val<array_type>();
    const auto at = static_cast<std::uint64_t>(i->value.i);
    // The size once: a deque works it out from four of its pointers.
    const std::uint64_t size = arr.size();
    if (at != size) [[unlikely]] {
        if (at < size) return false;
        return grow_past(arr, at, size, v);
    }
    any::baseHolder* data;
    if constexpr (Constant) {
        data = v.k == kind::number ? static_cast<any::baseHolder*>(any::new_holder<numeric>(v.n))
                                   : any::new_holder<bool>(v.b);
    } else {
        data = copy_for_growth(v);
        if (!data) return false;
    }
    any::proxy* p = any::new_record(data, 0);
    // An empty place first, the record put in after: the library's inline
    // path then, where moving a handle in took its call out of line.
    try {
        arr.emplace_back().content = p;
    } catch (...) {
        any::release(p);
        throw;
    }
    return true;
}

// A loop storing into a[i] whose i steps by a few elements or more asks,
// before each store, for the record of the element fetch_passes steps on,
// reading its handle. Elements several places apart each lie on lines of
// their own and a record is reached only through its handle, so every store
// would otherwise wait for two misses in turn; here both are taken passes
// early, by a load nothing waits for. The step is the last two indexes'
// difference (a wrong guess costs a useless hint only). Only a hint: nothing
// is written and no place outside the array is read.
inline constexpr std::int64_t fetch_passes = 2, least_fetched_step = 8;

// The index of the last store, for fetch_ahead; none before the first.
struct last_index {
    static constexpr std::uint64_t none = ~std::uint64_t{0};
    std::uint64_t at = none;
};

// at, an index inside arr (below 2^62, as any index of an array); last the
// one before it, or nullptr where the loop does not ask ahead.
[[gnu::always_inline]] inline void fetch_ahead(const array_type& arr, std::uint64_t at, last_index* last) noexcept {
    if (!last) return;
    const std::uint64_t before = last->at;
    last->at = at;
    if (before == last_index::none) return;
    // Both below 2^62: neither the step nor the index it leads to overflows.
    const auto s = static_cast<std::int64_t>(at - before);
    if (static_cast<std::uint64_t>(s + (least_fetched_step - 1)) < 2 * least_fetched_step - 1) return;
    const std::int64_t next = static_cast<std::int64_t>(at) + s * fetch_passes;
    if (next < 0) return;
    if (const any* h = element_or_miss(arr, static_cast<std::uint64_t>(next))) __builtin_prefetch(h->content, 1);
}

// The element a[i] takes v: in place, or by growth. False, nothing changed,
// for the general path.
[[gnu::always_inline]] inline bool store_element(const any& a, const numeric* i, const value& v,
                                                 last_index* ahead = nullptr) {
    if (const any* e = element_at(a, i)) [[likely]] {
        fetch_ahead(a.unsafe_cval<array_type>(), static_cast<std::uint64_t>(i->value.i), ahead);
        return store(*e, v);
    }
    return grow<false>(a, i, v);
}

// name[r] = a number or boolean constant, K its kind: in place, or by growth.
// ahead: the loop's last index for fetch_ahead, nullptr for none.
template <kind K>
[[gnu::always_inline]] inline bool store_constant(const any& a, const numeric* i, const value& fixed,
                                                  last_index* ahead = nullptr) {
    if (const any* e = element_at(a, i)) [[likely]] {
        fetch_ahead(a.unsafe_cval<array_type>(), static_cast<std::uint64_t>(i->value.i), ahead);
        const any& l = *e;
        if constexpr (K == kind::boolean) {
            if (writable(l) && holds<bool>(l)) [[likely]] {
                in_place::assign_boolean(l, fixed.b);
                return true;
            }
        } else {
            if (writable(l) && holds<numeric>(l)) [[likely]] {
                in_place::assign_number(l, fixed.n);
                return true;
            }
        }
        return false;
    }
    return grow<true>(a, i, fixed);
}

// name[r] and !name[r] (Not), r a name or number constant: an element of an
// array holding a boolean, read where it is: 1 or 0. Anything else (another
// type, growth, an index the fast read does not take) is a miss, -1, which
// the general path answers.
template <bool Not>
[[gnu::always_inline]] inline int element_condition(const test& t, runtime_type& rt) {
    const numeric* i = t.r.number(rt);
    const any* e = element_at(t.l.ref.get(rt), i);
    if (e && holds<bool>(*e)) [[likely]]
        return in_place::read_boolean(*e) != Not;
    return -1;
}
// The same as a condition's check.
template <bool Not>
int check_element(const test& t, runtime_type& rt) {
    return element_condition<Not>(t, rt);
}

}  // namespace qx::compiled
