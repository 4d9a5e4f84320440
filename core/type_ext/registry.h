// How the built-in library registers its names. Every entry of the 30 member
// tables (quenscript/member_tables.h) is a value in one of six forms:
//   native callable   qx::make_cni(fn, foldable) or qx::make_cni(fn, kind)   level 1
//   raw callable      raw_callable(fn): takes the whole argument vector      level 1
//   constant          constant(v)                                            level 2
//   protected value   protected_value(v)                                     level 1
//   namespace         namespace_value(ns): shares the namespace object       level 1
//   type value        type_value(constructor, members, identity)             level 1
// Kinds (qx::callable::types): plain, foldable (the optimizer may call it on
// constants), member_function, property (member access calls it at once) and
// regular_only (reachable through its namespace only).
#pragma once
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "quenscript/cni.h"
#include "quenscript/member_tables.h"
#include "quenscript/process.h"
#include "quenscript/value.h"
#include "runtime/name_space.h"
#include "runtime/type.h"
#include "type_ext/core_utils.h"

namespace qx_impl {

// Binds the name in the namespace, replacing an earlier value of the same name.
inline void add(const std::shared_ptr<qx::name_space>& ns, std::string_view name, const any& value) {
    ns->scope->domain_add_var_local(name, value);
}

inline any raw_callable(any (*fn)(qx::args_type&)) {
    return any::make_protect<qx::callable>(qx::callable{fn, qx::callable::plain});
}

template <class T>
any constant(T value) {
    return any::make_constant<std::decay_t<T>>(std::move(value));
}

template <class T>
any protected_value(T value) {
    return any::make_protect<std::decay_t<T>>(std::move(value));
}

inline any namespace_value(const std::shared_ptr<qx::name_space>& ns) { return qx::make_namespace(ns); }

// A type value whose new makes a value by the constructor; members live in ext.
inline any type_value(std::function<any()> constructor, const std::shared_ptr<qx::name_space>& ext,
                      const std::type_info& native) {
    return any::make_protect<qx::type_t>(qx::type_t{std::move(constructor), ext, qx::type_id(native, 0)});
}

// Fills the 30 namespace objects on the first call in this copy of the core;
// later calls (and calls made while filling) return at once.
void init_extensions();

// One init per family, each filling only its own namespaces. init_extensions
// calls them in this order; system's calls console, file and path first.
namespace member_visitor_qx_ext { void init(); }
namespace iostream_qx_ext { void init(); }
namespace charbuff_qx_ext { void init(); }
namespace istream_qx_ext { void init(); }
namespace ostream_qx_ext { void init(); }
namespace console_qx_ext { void init(); }
namespace file_qx_ext { void init(); }
namespace path_qx_ext { void init(); }
namespace system_qx_ext { void init(); }
namespace time_qx_ext { void init(); }
namespace fiber_qx_ext { void init(); }
namespace runtime_qx_ext { void init(); }
namespace math_qx_ext { void init(); }
namespace except_qx_ext { void init(); }
namespace number_qx_ext { void init(); }
namespace char_qx_ext { void init(); }
namespace string_qx_ext { void init(); }
namespace list_qx_ext { void init(); }
namespace array_qx_ext { void init(); }
namespace pair_qx_ext { void init(); }
namespace hash_set_qx_ext { void init(); }
namespace hash_map_qx_ext { void init(); }

}  // namespace qx_impl
