// Imports by path from a running program. A script asks and checks the answer:
// whatever fails yields null instead of an error.
#include "instance/instance.h"
#include "instance/instance_of.h"
#include "runtime/name_space.h"
#include "type_ext/runtime/runtime.h"

namespace qx_impl::runtime_qx_ext {

namespace {

template <class F>
any namespace_or_null(F&& load) {
    // Nothing is imported while the compiler folds constants: the file would run
    // where it may change no value, and its failure would become the program's
    // null. Refused, the call is left for the run.
    if (write_limit < 1) throw qx::runtime_error("Imports run with the program.");
    try {
        return qx::make_namespace(load());
    } catch (const qx::debugger_marker&) {
        // An interrupt or exit request raised while the file ran still ends the run.
        throw;
    } catch (...) {
        return qx::make_null_pointer();
    }
}

}  // namespace

any import(const context_ptr& ctx, const std::string& path, const std::string& name) {
    return namespace_or_null([&] { return qx::instance_of(ctx).import(path, name); });
}

any source_import(const context_ptr& ctx, const std::string& path) {
    return namespace_or_null([&] { return qx::instance_of(ctx).source_import(path); });
}

}  // namespace qx_impl::runtime_qx_ext
