// The members of process values. The streams share ownership of the process,
// so a stream taken from a process that is dropped at once still reads it.
#include <iostream>
#include <memory>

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

qx::numeric wait(const process_ptr& p) { return qx::numeric(static_cast<std::int64_t>(p->wait())); }

bool has_exited(const process_ptr& p) { return p->has_exited(); }

void kill(const process_ptr& p, bool force) { p->kill(force); }

}  // namespace

void register_process_members(qx::name_space* members) {
    add_named_value(members, "in", qx::make_cni(in, false));
    add_named_value(members, "out", qx::make_cni(out, false));
    add_named_value(members, "err", qx::make_cni(err, false));
    add_named_value(members, "wait", qx::make_cni(wait, false));
    add_named_value(members, "has_exited", qx::make_cni(has_exited, false));
    add_named_value(members, "kill", qx::make_cni(kill, false));
}

}  // namespace process_module
