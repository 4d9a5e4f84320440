// The debugger's hooks for programs without a debugger (the tests, the benchmarks):
// the debugger build of the core calls them and defines none itself. They do
// nothing. A program that records the steps it sees defines the step hook itself
// and is built with QX_TEST_OWN_STEP_HOOK.
#include <string>

#include "quenscript/any.h"
#include "statement/function/function.h"
#include "statement/statement.h"

#ifndef QX_TEST_OWN_STEP_HOOK
void qx_debugger_step_callback(qx::statement_base*) {}
#endif

void qx_debugger_func_callback(const std::string&, qx::statement_base*) {}

void qx_debugger_func_breakpoint(const std::string&, const qx_impl::any&) {}
