// The members of process values. The streams share ownership of the process,
// so a stream taken from a process that is dropped at once still reads it.
#include <iostream>
#include <memory>
#include <optional>

#include "quenscript/cni.h"
#include "register/functions.h"
#include "register/types.h"
#include "type_ext/module/module.h"

namespace process_module {

using qx_impl::any;

namespace {

any in(const process_ptr& p) { return any::make<std::shared_ptr<std::ostream>>(p, &p->in()); }
any out(const process_ptr& p) { return any::make<std::shared_ptr<std::istream>>(p, &p->out()); }
any err(const process_ptr& p) { return any::make<std::shared_ptr<std::istream>>(p, &p->err()); }

// Ctrl+C ends the wait at once, as it ends any statement, whatever the child
// does (a child may ignore it, or not have been sent it). The child is then
// left as a dropped one is: its input is closed already, it runs on until it
// ends by itself and is reaped then. Ending it is not ours to decide: from a
// terminal Ctrl+C reaches it too, and one that ignores it chose to run on.
qx::numeric wait(const process_ptr& p) {
    const std::optional<std::int32_t> code = p->wait();
    if (!code) end_stopped_call();
    return qx::numeric(static_cast<std::int64_t>(*code));
}

bool has_exited(const process_ptr& p) { return p->has_exited(); }

void kill(const process_ptr& p, bool force) { p->kill(force); }

}  // namespace

// Copies of a process value share one child, so the members that wait for,
// reap or signal it, and that take its output in for the streams to read
// (wait), run on the interpreting thread, never beside a script that uses the
// same child. in, out and err only make a stream value over the process, whose
// streams never change: they may run anywhere (reading and writing those
// streams is the stream members' business).
void register_process_members(qx::name_space* members) {
    add_named_value(members, "in", qx::make_cni(in, false));
    add_named_value(members, "out", qx::make_cni(out, false));
    add_named_value(members, "err", qx::make_cni(err, false));
    add_named_value(members, "wait", interpreting_thread(qx::make_cni(wait, false)));
    add_named_value(members, "has_exited", interpreting_thread(qx::make_cni(has_exited, false)));
    add_named_value(members, "kill", interpreting_thread(qx::make_cni(kill, false)));
}

}  // namespace process_module
