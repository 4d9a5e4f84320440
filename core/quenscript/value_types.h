// Small value types of the core: pointer, range, scope tag, callables.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "quenscript/numeric.h"
#include "quenscript/value_handle.h"

namespace qx {

// A reference value; an empty target is the null pointer, printed "null".
struct pointer {
    qx_impl::any target;
};

struct range_type {
    numeric start;
    numeric stop;
    numeric step;
};

// The scope tag that the reserved words local and global make.
enum class constant_values : std::int32_t { local = 0, global = 1 };

using args_type = std::vector<qx_impl::any>;

// A callable value: a function object over the argument vector and its kind.
struct callable {
    enum types : std::int32_t {
        plain = 0,
        foldable = 1,
        member_function = 2,
        property = 3,
        regular_only = 4,
    };
    std::function<qx_impl::any(args_type&)> func;
    types kind = plain;
};

// A callable bound to an object; calling it passes the object first.
struct object_method {
    qx_impl::any object;
    qx_impl::any method;
    bool foldable = false;
};

// The constant null pointer value: void results and empty returns copy it.
extern const pointer null_pointer_value;

}  // namespace qx
