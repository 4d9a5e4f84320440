// The debugger build of the core calls these hooks; this host has no debugger, so
// nothing ever stops.
#include <string>

#include "quenscript/any.h"
#include "statement/function/function.h"
#include "statement/statement.h"

void qx_debugger_step_callback(qx::statement_base*) {}

void qx_debugger_func_callback(const std::string&, qx::statement_base*) {}

void qx_debugger_func_breakpoint(const std::string&, const qx_impl::any&) {}
