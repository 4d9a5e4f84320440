// Functions about values, functions and variables of a running program.
#include "quenscript/cni.h"
#include "runtime/context.h"
#include "runtime/runtime.h"
#include "statement/function/function.h"
#include "statement/struct_ns/member_function.h"
#include "type_ext/async/in_place.h"
#include "type_ext/runtime/runtime.h"

namespace qx_impl::runtime_qx_ext {

any cmd_args(const context_ptr& ctx) {
    if (!ctx) throw qx::internal_error("Null pointer accessed.");
    return ctx->cmd_args;
}

unsigned long long hash(const any& value) { return value.hash(); }

qx::numeric argument_count(const any& f) {
    const any* target = &f;
    std::int64_t bound = 0;
    if (f.is<qx::object_method>()) {
        target = &f.unsafe_val<qx::object_method>().method;
        bound = 1;
    }
    if (!target->is<qx::callable>()) throw qx::lang_error("Not a function.");
    const qx::callable& c = target->unsafe_val<qx::callable>();
    if (const auto* fn = qx::script_function_of(c))
        return qx::numeric(static_cast<std::int64_t>(fn->mArgs.size()) - bound);
    // A native that belongs to the interpreting thread is held with its mark.
    if (const cni* native = native_of(c))
        return qx::numeric(static_cast<std::int64_t>(native->argument_count()) - bound);
    // A callable that reads its arguments itself declares none: its count is unknown.
    return qx::numeric(-1);
}

void add_literal(const context_ptr& ctx, const std::string& postfix, const qx::callable& handler) {
    qx::runtime_of(ctx).add_string_literal(postfix, handler);
}

void link_var(const context_ptr& ctx, const std::string& name, const any& value) {
    qx::runtime_type::parse_lnkasi(qx::runtime_of(ctx).scopes.get_var(name), value);
}

void unlink_var(const context_ptr& ctx, const std::string& name) {
    any& slot = qx::runtime_of(ctx).scopes.get_var(name);
    // Duplicated even when the record is a temporary, so no sharer remains.
    if (slot.content) qx::copy_duplicate(slot);
}

}  // namespace qx_impl::runtime_qx_ext
