// Pointing a module's copy of the core at the host. Apart from entry.cpp, which
// a module that defines its own exports leaves out of its link.
#include "quenscript/process.h"
#include "quenscript/sequence_iterators.h"
#include "type_ext/module/module.h"
#include "type_ext/registry.h"

void attach_to_host(qx::process_context* host) {
    // This copy's library tables: values the module makes find their members here.
    qx_impl::init_extensions();
    // From here on this copy of the core works on the host's context, and counts
    // list changes on the host's counter, so iterators of either copy see them.
    qx::current_process = host;
    if (host && host->list_changes) qx::list_change_counter = host->list_changes;
}
