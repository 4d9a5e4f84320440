// The optional error log (--log-path): opened once per process, on first use,
// and kept open, so the final error of main lands after what the prompt logged.
#pragma once
#include <string>

namespace qx_dbg {

// The log file given at start-up; empty: no log.
extern std::string log_path;

// Writes text (and a line break when asked) to the log, flushed at once.
// Without a log path it does nothing; a log that cannot be written gives
// "Write log failed." on standard error.
void write_log(const std::string& text, bool line_break);

}  // namespace qx_dbg
