// The in-place steps that assignments take for numbers, booleans and texts
// (and, in the compiled forms alone, pointers):
// shared by the assignment operators, which try them first, and by the
// evaluator's steps on operands read in place (assign_step.h), so what those
// leave is what the operator leaves.
#pragma once
#include <cstdint>

#include "quenscript/errors.h"
#include "quenscript/integer_ops.h"
#include "quenscript/value.h"

namespace qx::in_place {

using qx_impl::any;

// Growth past the end of an array is capped so a stray index cannot exhaust
// memory: a write at size + max_growth or beyond is out of range.
inline constexpr std::uint64_t max_growth = std::uint64_t(1) << 24;

// The one place a number or boolean is written into a record that holds one
// (the caller has checked that it may be): every in-place step ends here, the
// general path's and the compiled forms' alike.
// A step into a shared holder gives the record a private one first.
inline void store_number(const any& l, const numeric& v) { l.unsafe_store<numeric>(v); }
inline void store_boolean(const any& l, bool v) { l.unsafe_store<bool>(v); }
// "=" of a value: the record takes the value's shared holder when it has one.
inline void assign_number(const any& l, const numeric& v) { l.unsafe_set<numeric>(v); }
// A record that holds the boolean's shared holder already keeps it, which is
// what unsafe_set leaves.
[[gnu::always_inline]] inline void assign_boolean(const any& l, bool v) {
    if (l.content->data != qx_impl::shared_scalars<bool>::find(v)) l.unsafe_set<bool>(v);
}
// And the place they are read from, by code that only reads them.
inline const numeric& read_number(const any& v) noexcept { return v.unsafe_cval<numeric>(); }
inline bool read_boolean(const any& v) noexcept { return v.unsafe_cval<bool>(); }
inline const pointer& read_pointer(const any& v) noexcept { return v.unsafe_cval<pointer>(); }

// What check_writable lets through.
[[gnu::always_inline]] inline bool writable(const any& l) noexcept {
    return l.content && !l.content->is_rvalue && l.content->protect_level == 0;
}

[[noreturn, gnu::noinline, gnu::cold]] inline void throw_not_writable() { throw qv::error("E000J"); }

// Inline, so that a caller that tested the marks already pays nothing here.
[[gnu::always_inline]] inline void check_writable(const any& l) {
    if (l.content->is_rvalue || l.content->protect_level > 0) [[unlikely]]
        throw_not_writable();
}

// Number into number: the result is stored into the left record (in place, or as
// the shared holder of the result), which is what every sharer would see after
// the holder swap, without a new record.
template <numeric (*op)(const numeric&, const numeric&)>
[[gnu::always_inline]] inline bool number(const any& l, const any& r) {
    if (!l.is<numeric>() || !r.is<numeric>()) return false;
    check_writable(l);
    store_number(l, op(read_number(l), read_number(r)));
    return true;
}

// Text onto text (another record): appended in place, which keeps a loop of
// s += t linear; what every alias sees is the same as building the sum and
// swapping it in.
[[gnu::always_inline]] inline bool text(const any& l, const any& r) {
    if (!l.is<std::string>() || !r.is<std::string>() || r.content == l.content) return false;
    check_writable(l);
    l.unsafe_val<std::string>() += r.unsafe_val<std::string>();
    return true;
}

// "=" of a pointer into a record holding one of this core's pointer holders,
// which may be written (the caller checked both), r another such record: the
// target is written into the left record's private holder, which is what the
// general copy and swap leave every sharer of the record to see, without a
// holder made and one let go. A record holding the shared null holder takes a
// private holder first (for a target; a null leaves it). The old target goes
// last: p = p->next, where p held the node's only reference, reads next from
// the node first, and a finalizer that runs then sees the new value.
[[gnu::always_inline]] inline void assign_pointer(const any& l, const any& r) {
    using holder = any::holder<pointer>;
    auto* const rh = static_cast<const holder*>(r.content->data);
    auto* const h = static_cast<holder*>(l.content->data);
    any::proxy* const fresh = rh->held.target.content;
    any::proxy* const old = h->held.target.content;
    // The same target (the same holder, or null into null): nothing changes.
    if (fresh == old) return;
    if (h == null_holder) [[unlikely]] {
        l.content->data = holder::allocator.alloc(pointer{rh->held.target});
        return;
    }
    if (fresh) ++fresh->refcount;
    h->held.target.content = fresh;
    any::release(old);
}

// assign_pointer's cases that call nothing: the same target, or a target
// that stays held after the record lets it go. False, nothing changed, for
// the others (a record over the shared null holder, a last handle).
[[gnu::always_inline]] inline bool assign_pointer_quick(const any& l, const any& r) noexcept {
    using holder = any::holder<pointer>;
    auto* const h = static_cast<holder*>(l.content->data);
    any::proxy* const fresh = static_cast<const holder*>(r.content->data)->held.target.content;
    any::proxy* const old = h->held.target.content;
    if (fresh == old) return true;
    if (h == null_holder || (old && old->refcount == 1)) return false;
    if (fresh) ++fresh->refcount;
    h->held.target.content = fresh;
    if (old) --old->refcount;
    return true;
}

// "=" of a number or boolean into a record of the same type: the content is
// copied across, which is what the general copy and swap leave behind. Not for
// a temporary on the right: the general path adopts its record, clears its mark
// and hands it the old content, and a moved constant is refused. Same holder
// type by address only; anything else takes the general path. Pointers: with
// their holders written in place too (assign_pointer), for the compiled forms;
// the general "=" copies their holder.
template <bool Pointers = false>
[[gnu::always_inline]] inline bool assign(const any& l, const any& r) {
    if (!l.content || !r.content || r.content->is_rvalue) return false;
    const std::type_info& lt = typeid(*l.content->data);
    if (&lt != &typeid(*r.content->data)) return false;
    if (&lt == &typeid(any::holder<numeric>)) {
        check_writable(l);
        l.unsafe_assign<numeric>(r);
        return true;
    }
    if (&lt == &typeid(any::holder<bool>)) {
        check_writable(l);
        l.unsafe_assign<bool>(r);
        return true;
    }
    if constexpr (Pointers) {
        // A copy of a record above level 2 is refused: the general path's error.
        if (&lt == &typeid(any::holder<pointer>) && r.content->protect_level <= 2) {
            check_writable(l);
            assign_pointer(l, r);
            return true;
        }
    }
    return false;
}

// The compiled forms' "=" of one record into another.
[[gnu::always_inline]] inline bool assign_record(const any& l, const any& r) { return assign<true>(l, r); }

}  // namespace qx::in_place
