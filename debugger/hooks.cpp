// The three hooks that the debugger build of the core calls: before a
// statement, at a call of a function that carries a breakpoint, and when a
// top-level function is defined. A stop runs the prompt inside the statement.
#include "hooks.h"

#include <iostream>
#include <string>

#include "breakpoints.h"
#include "core_bridge.h"
#include "options.h"
#include "prompt.h"
#include "quenscript/any.h"
#include "quenscript/value_types.h"
#include "statement/function/function.h"
#include "statement/statement.h"

namespace qx_dbg {

namespace {

// Only the thread that runs the program stops: a script function that an
// asynchronous wait runs on a worker must not read the prompt while the
// program's own thread waits for it with a time limit.
thread_local bool interpreting_thread = false;

// Script code that a command runs at a stop (print, break on an expression,
// a member the value's text calls) never stops again inside that stop.
bool in_stop = false;

// The statement of the stop in progress; null while the program runs.
const qx::statement_base* stopped_at = nullptr;

bool inert() noexcept { return !interpreting_thread || in_stop || !context || input_ended(); }

class stop_guard {
public:
    explicit stop_guard(const qx::statement_base* stmt) noexcept {
        in_stop = true;
        stopped_at = stmt;
    }
    ~stop_guard() {
        in_stop = false;
        stopped_at = nullptr;
    }
    stop_guard(const stop_guard&) = delete;
    stop_guard& operator=(const stop_guard&) = delete;
};

void stop(const core::position& where, const qx::statement_base* stmt) {
    std::cout << where.line << '\t' << where.text << std::endl;
    step_into_function = false;
    current_level = core::call_depth();
    const stop_guard guard(stmt);
    while (quenscript_debugger()) {
    }
}

void write_hit(const core::position& where) {
    std::cout << "\nHit breakpoint, at \"" << where.file << "\", line " << where.line;
}

// Kept out of line so that the hook's quick test needs no stack frame.
[[gnu::noinline]] void step_slow(qx::statement_base* stmt) {
    // next: a statement deeper than the last stop runs on.
    if (exec_by_step && !step_into_function && current_level < core::call_depth()) return;
    if (inert()) return;
    // Statements of imported packages never stop.
    if (core::file_of(*stmt) != path) return;

    if (!exec_by_step) {
        const std::uint64_t line = core::display_line(context, *stmt);
        if (line == 0 || !breakpoints.find_line(line)) return;
    }
    core::position where;
    if (!core::display_position(context, *stmt, where)) return;
    if (!exec_by_step) {
        write_hit(where);
        std::cout << std::endl;
        exec_by_step = true;
        rearm();
    }
    stop(where, stmt);
}

}  // namespace

void mark_interpreting_thread() noexcept { interpreting_thread = true; }

bool stopped_in_scopeless_body() noexcept { return stopped_at && stopped_at->in_scopeless_body; }

const qx::statement_base* stopped_statement() noexcept { return stopped_at; }

}  // namespace qx_dbg

void qx_debugger_step_callback(qx::statement_base* stmt) {
    // Running on: nothing to look for. This is the cost of the hook on every
    // statement of a program that has no breakpoint.
    if (!qx_dbg::exec_by_step && !qx_dbg::breakpoints.has_lines()) [[likely]]
        return;
    qx_dbg::step_slow(stmt);
}

void qx_debugger_func_callback(const std::string& decl, qx::statement_base* stmt) {
    using namespace qx_dbg;
    if (!stmt || inert()) return;
    core::position where;
    if (!core::display_position(context, *stmt, where)) return;
    write_hit(where);
    std::cout << ", " << decl << std::endl;
    // The hook does not stop: the first statement of the debugged file at this
    // depth or above does, normally the first of the body.
    exec_by_step = true;
    rearm();
    current_level = core::call_depth();
}

void qx_debugger_func_breakpoint(const std::string& name, const qx_impl::any& func) {
    using namespace qx_dbg;
    if (!interpreting_thread || in_stop) return;
    auto& names = breakpoints.names();
    const auto found = names.find(name);
    if (found == names.end() || !func.is<qx::callable>()) return;
    core::set_function_breakpoint(func.const_val<qx::callable>(), true);
    for (breakpoint_recorder::name_entry& entry : found->second) {
        if (!entry.pending) continue;
        if (breakpoint_recorder::breakpoint* b = breakpoints.find(entry.id)) breakpoints.activate(*b, func);
        entry.pending = false;
    }
}
