// Walking values while script code may run.
//
// Comparing, copying or printing an element can run script code: a struct's
// equal, duplicate or to_string member (and later a sort comparator or any
// library member that calls back). That code may assign to the value that holds
// the container being walked, which swaps the payload out of its record and
// frees it, or change the container in place, which leaves iterators and
// references stale. So native code keeps nothing of a payload across a call
// that may reach script code but handles of its own: a walk goes over a
// snapshot, handles on the elements taken before the first call, which keep the
// elements alive whatever happens to the container afterwards. Numbers, strings,
// characters, booleans and the null value call nothing, so a walk over only
// those reads the container directly.
#pragma once
#include <vector>

#include "quenscript/any.h"

namespace qx_impl {

// Whether comparing, hashing, copying or printing the value can run script code.
bool may_call_back(const any& v) noexcept;

template <class It, class Get>
bool any_may_call_back(It first, It last, Get&& get) noexcept {
    for (; first != last; ++first)
        if (may_call_back(get(*first))) return true;
    return false;
}

// Handles on the elements, in order.
template <class Seq>
std::vector<any> snapshot(const Seq& s) {
    return std::vector<any>(s.begin(), s.end());
}

}  // namespace qx_impl
