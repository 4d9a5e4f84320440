// What the debugger's stepping hooks need from start-up.
#pragma once

namespace qx {
class statement_base;
}

namespace qx_dbg {

// The calling thread runs the debugged program: only there do the hooks stop.
void mark_interpreting_thread() noexcept;

// Whether the statement the program is stopped at runs without a scope of its
// own: what the prompt evaluates there sees an empty innermost scope, as it
// would in the body's own. False when not stopped.
bool stopped_in_scopeless_body() noexcept;

// The statement the program is stopped at; null when not stopped.
const qx::statement_base* stopped_statement() noexcept;

}  // namespace qx_dbg
