// The runtime namespace and the members of context values, registered in the
// order scripts list them.
#include "type_ext/runtime/runtime.h"

#include "quenscript/process.h"
#include "type_ext/registry.h"
#include "type_ext/time/time.h"

namespace qx_impl::runtime_qx_ext {

void init() {
    // The namespace object is shared, not copied, so a name added to time_ext later shows up here
    // too.
    add(runtime_ext, "time_type", namespace_value(time_ext));
    // Taken once, while the tables are filled. In a module attach_to_host does that before it
    // switches current_process, so the value comes from the module's own context, not the host's.
    add(runtime_ext, "std_version", constant(qx::current_process->std_version));
    add(runtime_ext, "get_sdk_path", qx::make_cni(get_sdk_path, false));
    add(runtime_ext, "get_import_path", qx::make_cni(get_import_path, true));
    add(runtime_ext, "info", qx::make_cni(info, false));
    add(runtime_ext, "time", qx::make_cni(time, false));
    add(runtime_ext, "local_time", raw_callable(time_qx_ext::local_time));
    add(runtime_ext, "utc_time", raw_callable(time_qx_ext::utc_time));
    add(runtime_ext, "delay", qx::make_cni(delay, false));
    add(runtime_ext, "exception", qx::make_cni(exception, false));
    add(runtime_ext, "hash", qx::make_cni(hash, true));
    add(runtime_ext, "build", qx::make_cni(build, false));
    add(runtime_ext, "solve", qx::make_cni(solve, false));
    add(runtime_ext, "cmd_args", qx::make_cni(cmd_args, true));
    // Foldable, yet never folded into a null: while write_limit is below 1, namespace_or_null
    // throws before loading, and the call is left for the run. The same holds for source_import.
    add(runtime_ext, "import", qx::make_cni(import, true));
    add(runtime_ext, "source_import", qx::make_cni(source_import, true));
    add(runtime_ext, "argument_count", qx::make_cni(argument_count, true));
    add(runtime_ext, "add_literal", qx::make_cni(add_literal, true));
    add(runtime_ext, "get_current_dir", qx::make_cni(get_current_dir, false));
    // The asynchronous waits (async.cpp) register their own entries.
    init_async();

    // The functions registered above serve again as members of context values, whose first
    // parameter is the context.
    add(context_ext, "build", qx::make_cni(build, false));
    add(context_ext, "solve", qx::make_cni(solve, false));
    // A property here, so naming the member already calls it; in the runtime namespace it is an
    // ordinary call.
    add(context_ext, "cmd_args", qx::make_cni(cmd_args, qx::callable::property));
    add(context_ext, "import", qx::make_cni(import, true));
    add(context_ext, "source_import", qx::make_cni(source_import, true));
    add(context_ext, "add_literal", qx::make_cni(add_literal, true));
    add(context_ext, "link_var", qx::make_cni(link_var, false));
    add(context_ext, "unlink_var", qx::make_cni(unlink_var, false));
}

}  // namespace qx_impl::runtime_qx_ext
