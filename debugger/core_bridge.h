// Everything the debugger asks of the interpreter core, in one place.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "quenscript/any.h"
#include "quenscript/value_types.h"

namespace qx {
class context_type;
class statement_base;
}

namespace qx_dbg::core {

using context_ptr = std::shared_ptr<qx::context_type>;

// --- runs ---------------------------------------------------------------------
context_ptr create_context(std::deque<qx_impl::any> args);
void disable_optimizer(const context_ptr& ctx, bool off);
void import_qsym(const context_ptr& ctx, const std::string& script, const std::string& qsym);
// A file that cannot be read fails with "<file>: No such file or directory".
void compile(const context_ptr& ctx, const std::string& file);
void interpret(const context_ptr& ctx);
// Ends a program (a null pointer only clears the process stacks) and frees the parse objects.
void collect_garbage(context_ptr& ctx);
// Compiles text as one expression (utf8) and evaluates it in the program's current
// scopes; own_scope adds an empty innermost one for the evaluation. stopped: the
// statement of the stop, whose lines the text is read as (bare member names in
// a member function), or null.
qx_impl::any eval(const context_ptr& ctx, const std::string& text, bool own_scope = false,
                  const qx::statement_base* stopped = nullptr);

// --- positions ------------------------------------------------------------------
// Where a statement is shown: its file, line and source text, through the line
// map the program's compiler holds for the statement's file when there is one.
struct position {
    std::string file;
    std::uint64_t line = 0;
    std::string text;
};
// The line shown for a statement, or 0 when it has none (a generated line
// without a source line). Cheap: no text is copied.
std::uint64_t display_line(const context_ptr& ctx, const qx::statement_base& s);
// False when the statement has no position.
bool display_position(const context_ptr& ctx, const qx::statement_base& s, position& out);
// The file a statement was compiled from.
const std::string& file_of(const qx::statement_base& s);
// Active script calls on the current process context (one return slot each).
std::uint64_t call_depth();

// --- script functions -----------------------------------------------------------
// Sets or clears the breakpoint flag of the script function a callable runs;
// false when the callable is native.
bool set_function_breakpoint(const qx::callable& c, bool on);
// "line " + declaring line + ", " + declaration, for the breakpoint list. Reads the
// defining statement: only while the run that made the function is alive.
std::string function_breakpoint_text(const qx_impl::any& value);

// --- start-up -------------------------------------------------------------------
std::string process_path(const std::string& text);
std::string get_import_path();
// Puts the script's directory in front of the process's import path.
void prepend_import_path(const std::string& script);
// The file is a regular file (not a directory, pipe or device) and can be read.
bool is_readable_file(const std::string& file);

// Platform facts of the banner and the version block.
const char* os_name();
const char* arch_name();
const char* compiler_name();

}  // namespace qx_dbg::core
