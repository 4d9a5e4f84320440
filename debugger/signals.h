// Ctrl+C and Ctrl+\ for the debugger.
#pragma once

namespace qx_dbg {

// Ctrl+C: writes the notice, raises the process context's interrupt flag and
// wakes a prompt that is waiting for input.
void ctrlhandler(int signal_number);

// Installs the handlers of SIGINT and SIGQUIT (Ctrl+\ ends the process at once
// with exit code 0). Safe to call again.
void activate_sigint_handler();

}  // namespace qx_dbg
