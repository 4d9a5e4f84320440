// Properties that read one value member of a native object, and the small
// getter/setter pair type.
#pragma once
#include <functional>

#include "quenscript/any.h"
#include "quenscript/cni/make.h"

namespace qx_impl {

struct member_visitor {
    std::function<any()> getter;
    std::function<void(const any&)> setter;

    any get() const { return getter(); }
    void set(const any& value) const { setter(value); }
};

}  // namespace qx_impl

namespace qx {

// A property (kind property) whose call yields object.*member itself: the
// result shares the member's record, nothing is copied.
template <class T>
qx_impl::any make_member_visitor(qx_impl::any T::*member) {
    return make_cni([member](const T& object) -> qx_impl::any { return object.*member; }, callable::property);
}

}  // namespace qx
