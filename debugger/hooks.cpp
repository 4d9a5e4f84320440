// The three hooks that the debugger build of the core calls. The debugger must
// define them (the core has no defaults, so a host that forgets one does not
// link); stopping at breakpoints and stepping come with the stop handling of
// the prompt, so for now they return at once and the program runs on.
#include <string>

#include "quenscript/any.h"
#include "statement/function/function.h"
#include "statement/statement.h"

void qx_debugger_step_callback(qx::statement_base*) {}

void qx_debugger_func_callback(const std::string&, qx::statement_base*) {}

void qx_debugger_func_breakpoint(const std::string&, const qx_impl::any&) {}
