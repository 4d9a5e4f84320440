// Value helpers: move values between variables, containers and calls without
// needless copies.
#pragma once
#include <iosfwd>
#include <string>
#include <utility>

#include "quenscript/any.h"
#include "quenscript/numeric.h"

namespace qx {

using qx_impl::any;

// Shares the value and sets its temporary mark.
inline any move(const any& v) noexcept {
    if (v.content) v.content->is_rvalue = true;
    return v;
}
inline any rvalue(const any& v) noexcept { return move(v); }

// Shares the value and clears its temporary mark.
inline any lvalue(const any& v) noexcept {
    if (v.content) v.content->is_rvalue = false;
    return v;
}
// The same for a value nobody else has a handle of: it is handed on, not shared.
inline any lvalue(any&& v) noexcept {
    if (v.content) v.content->is_rvalue = false;
    return std::move(v);
}

// A value held only by the caller becomes a plain temporary.
inline any try_move(const any& v) noexcept {
    if (v.content && v.content->refcount == 1) {
        v.content->is_rvalue = true;
        v.content->protect_level = 0;
    }
    return v;
}

void copy_duplicate(any& h);

// In place: afterwards h is a value no other handle sees changes of.
inline void copy_no_return(any& h) {
    if (!h.content) return;
    if (h.content->is_rvalue) {
        h.content->is_rvalue = false;
        return;
    }
    copy_duplicate(h);
}

// What a name defined by var (link: by link) binds: the value itself, no longer
// a temporary, or a copy of it. A later store from the name must copy the
// record, not adopt it.
inline void settle_defined(any& value, bool link) {
    if (link)
        value = lvalue(value);
    else
        copy_no_return(value);
}

inline any copy(any v) {
    copy_no_return(v);
    return v;
}

inline any clone(const any& v) {
    any h = v;
    copy_no_return(h);
    return h;
}

// Exchanges the contents of two values, seen by every sharer.
inline void swap(any& a, any& b) { a.swap(b, true); }

numeric to_integer(const any& v);
std::string to_string(const any& v);
std::string type(const any& v);

}  // namespace qx

namespace qx_impl {
std::ostream& operator<<(std::ostream& os, const any& v);
}
