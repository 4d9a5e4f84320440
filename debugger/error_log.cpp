/*
 * Writes text to the file named by log_path, creating or truncating it on the first call that has
 * a path and keeping the stream open afterwards.
 */
#include "error_log.h"

#include <fstream>
#include <iostream>

#include "type_ext/stream/close_on_exec.h"

namespace qx_dbg {

std::string log_path;

namespace {
std::ofstream log_stream;
bool log_opened = false;
}  // namespace

void write_log(const std::string& text, bool line_break) {
    if (log_path.empty()) return;
    if (!log_opened) {
        // Set before the open, so a failed open is not retried.
        log_opened = true;
        log_stream.open(log_path, std::ios::out | std::ios::trunc);
        // A program the script starts must not inherit the log.
        qx_impl::close_on_exec(log_stream);
    }
    if (log_stream.good()) {
        log_stream << text;
        if (line_break) log_stream << '\n';
        log_stream.flush();
    }
    if (!log_stream.good()) std::cerr << "Write log failed." << std::endl;
}

}  // namespace qx_dbg
