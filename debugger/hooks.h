// What the debugger's stepping hooks need from start-up.
#pragma once

namespace qx_dbg {

// The calling thread runs the debugged program: only there do the hooks stop.
void mark_interpreting_thread() noexcept;

}  // namespace qx_dbg
