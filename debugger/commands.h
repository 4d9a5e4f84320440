// The handlers of the prompt's commands.
#pragma once
#include <string>

namespace qx_dbg {

// A handler returns true when the prompt should stay for another command, and false when it is
// done, as after next, step, continue or a confirmed quit. Some throw instead of printing their
// errors.
bool cmd_quit(const std::string& argument);
bool cmd_help(const std::string& argument);
bool cmd_next(const std::string& argument);
bool cmd_step(const std::string& argument);
bool cmd_continue(const std::string& argument);
bool cmd_backtrace(const std::string& argument);
bool cmd_break(const std::string& argument);
bool cmd_lsbreak(const std::string& argument);
bool cmd_rmbreak(const std::string& argument);
bool cmd_optimizer(const std::string& argument);
bool cmd_run(const std::string& argument);
bool cmd_print(const std::string& argument);

}  // namespace qx_dbg
