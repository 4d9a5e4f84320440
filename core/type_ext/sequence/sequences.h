// What the array and list members share: reaching the container through its
// record, and the checks of iterators.
#pragma once
#include <cstddef>
#include <string>

#include "quenscript/any.h"
#include "quenscript/cni.h"
#include "quenscript/errors.h"
#include "quenscript/value_types.h"

namespace qx_impl::sequence {

[[noreturn]] inline void out_of_range() { throw qx::lang_error("Out of range."); }

// The object held by the record of an argument (1: the object of a member), with
// the checks the bridge makes for a T& parameter: exact type, no constant. For
// members that need the record itself (iterators hold it) or that run script
// code before they touch the container (a copy may call a struct's duplicate,
// which may replace the container), and so look it up again afterwards.
template <class T>
T& container_arg(const any& record, std::size_t position = 1) {
    if (!record.is<T>()) [[unlikely]]
        throw_invalid_argument(position, &expected_type_name<T&>, record);
    if (record.content->protect_level > write_limit) [[unlikely]]
        throw_constant_argument();
    return record.unsafe_val<T>();
}

}  // namespace qx_impl::sequence
