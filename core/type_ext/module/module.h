// For authors of native modules. A module builds its names at load, from its
// static initialisers, into module_root_namespace(); the host then calls the
// module's entry (entry.cpp, linked into every module by qx_add_module), which
// copies the root's entries into the namespace of each import.
//
//   namespace {
//   const bool registered = [] {
//       qx::name_space* root = module_root_namespace().get();
//       add_named_value(root, "answer", qx_impl::constant(qx::numeric(42)));
//       auto [members, members_ns] = make_shared_name_space();
//       add_named_value(root, "members", qx::make_namespace(members));
//       return true;
//   }();
//   }
#pragma once
#include <cstdint>
#include <memory>

#include "quenscript/any.h"
#include "runtime/name_space.h"
#include "type_ext/registry.h"

namespace qx {
class process_context;
}

// The module's root namespace. Made on first use, so the module's static
// initialisers may fill it in any order; it lives until the process ends.
const std::shared_ptr<qx::name_space>& module_root_namespace();

// A new namespace with an empty scope of its own: the owning pointer and the
// plain one.
struct shared_name_space {
    std::shared_ptr<qx::name_space> owner;
    qx::name_space* ns;
};
shared_name_space make_shared_name_space();

// Binds name to value in ns, replacing the value of a name already there.
void add_named_value(qx::name_space* ns, const char* name, const qx_impl::any& value);

// Marks a callable that reaches what the interpreting thread owns (a stream, the
// console, script code or script values that other fibers share): the waits run
// it in place, on the thread that waits, never on a worker beside the
// interpreting thread. Every callable a module registers is decided once, here
// or left unmarked; the value is returned for use in add_named_value.
qx_impl::any interpreting_thread(qx_impl::any callable);

// For a module's loops that last as long as their input does (reading a file or
// a stream, waiting for a child): true once Ctrl+C or an exit request was raised,
// or the wait that runs this call on a worker gave up on it. Cheap enough to ask
// once per block read.
bool call_stopped() noexcept;
// Ends such a call once call_stopped() said so. On the interpreting thread the
// interrupt chain takes the request at once, as before the next statement;
// should nothing end the run there, or on a worker (whose request the next
// statement takes), the call ends with "Interrupted.".
[[noreturn]] void end_stopped_call();

// The lowest stack address the calling thread's code may use, from the host's
// stack guard (a fiber's own stack while one runs), for a module's code that
// recurses by its input and must know how deep it may go.
std::uintptr_t host_stack_limit() noexcept;

// What the common entry does before it fills the namespace of an import: this
// copy's library tables, then the host's process context for every native call
// and the host's count of list changes. A module that defines its exports
// itself (one whose qx_extension_main makes fresh values on every import) calls
// it first thing in its __QX_EXTENSION_MAIN__.
void attach_to_host(qx::process_context* host);

// The module's exports; the host looks up the two C ones by name.
extern "C" {
__attribute__((visibility("default"))) std::int32_t __QX_ABI_COMPATIBLE__();
__attribute__((visibility("default"))) void __QX_EXTENSION_MAIN__(qx::name_space* target, qx::process_context* host);
}
// The root's entries into target, alone: the older entry, which no host calls.
__attribute__((visibility("default"))) void qx_extension_main(qx::name_space* target);
