#include "core_bridge.h"

#include "common/file_system.h"
#include "common/import_path.h"
#include "common/platform.h"
#include "compiler/compiler.h"
#include "compiler/qsym.h"
#include "runtime/context.h"
#include "type_ext/create_context.h"
#include "instance/eval.h"
#include "instance/gc.h"
#include "instance/instance.h"
#include "quenscript/process.h"
#include "statement/function/function.h"
#include "statement/struct_ns/member_function.h"
#include "statement/control/runner.h"
#include "statement/statement.h"

namespace qx_dbg::core {

namespace {

// The script function a callable runs; null for a native callable.
qx::function* script_function(const qx::callable& c) {
    // The callable gets its own copy of the function; the flag is the debugger's to change.
    return qx::own_script_function(const_cast<qx::callable&>(c));
}

}  // namespace

context_ptr create_context(std::deque<qx_impl::any> args) { return qx::create_context(args); }

void disable_optimizer(const context_ptr& ctx, bool off) { ctx->compiler->disable_optimizer = off; }

void import_qsym(const context_ptr& ctx, const std::string& script, const std::string& qsym) {
    ctx->compiler->import_qsym(script, qsym);
}

void compile(const context_ptr& ctx, const std::string& file) {
    // The file may have gone, or become a directory or a pipe, since start-up:
    // compile refuses what is not a readable regular file.
    ctx->instance->compile(file);
}

void interpret(const context_ptr& ctx) { ctx->instance->interpret(); }

void collect_garbage(context_ptr& ctx) { qx::collect_garbage(ctx); }

qx_impl::any eval(const context_ptr& ctx, const std::string& text, bool own_scope, const qx::statement_base* stopped) {
    if (!own_scope) return qx::eval(ctx, text, stopped);
    const qx_impl::scope_guard scope(qx::runtime_of(ctx).scopes);
    return qx::eval(ctx, text, stopped);
}

namespace {

// The line map of the statement's file, if the program's compiler read one.
const qx::qsym_info* line_map_of(const context_ptr& ctx, const qx::statement_base& s) {
    if (!ctx || !ctx->compiler || ctx->compiler->line_maps.empty()) return nullptr;
    const auto found = ctx->compiler->line_maps.find(s.get_file_path());
    return found == ctx->compiler->line_maps.end() ? nullptr : &found->second;
}

// Entry L of the map names source line S; both count from 1, and every entry
// and every source line is valid (the last ones included).
std::uint64_t mapped_line(const qx::qsym_info& map, std::uint64_t line) {
    if (line < 1 || line > map.line_map.size()) return 0;
    const std::uint64_t s = map.line_map[line - 1];
    return s <= map.source_lines.size() ? s : 0;
}

}  // namespace

std::uint64_t display_line(const context_ptr& ctx, const qx::statement_base& s) {
    const qx::qsym_info* map = line_map_of(ctx, s);
    return map ? mapped_line(*map, s.line_num) : s.line_num;
}

bool display_position(const context_ptr& ctx, const qx::statement_base& s, position& out) {
    if (const qx::qsym_info* map = line_map_of(ctx, s)) {
        out.line = mapped_line(*map, s.line_num);
        if (out.line == 0) return false;
        out.file = map->file;
        out.text = map->source_lines[out.line - 1];
        return true;
    }
    out.file = s.get_file_path();
    out.line = s.line_num;
    out.text = s.get_raw_code();
    return true;
}

const std::string& file_of(const qx::statement_base& s) { return s.get_file_path(); }

std::uint64_t call_depth() { return qx::current_process->frames.size(); }

bool set_function_breakpoint(const qx::callable& c, bool on) {
    qx::function* f = script_function(c);
    if (!f) return false;
    f->mBreakpoint = on;
    return true;
}

std::string function_breakpoint_text(const qx_impl::any& value) {
    const qx::function* f = script_function(value.const_val<qx::callable>());
    if (!f) return {};
    return "line " + std::to_string(f->mStmt ? f->mStmt->line_num : 0) + ", " + f->mDecl;
}

std::string process_path(const std::string& text) { return qx::process_path(text); }

std::string get_import_path() { return qx::get_import_path(); }

void prepend_import_path(const std::string& script) { qx::prepend_import_path(script, qx::current_process); }

bool is_readable_file(const std::string& file) {
    namespace fs = qx_impl::file_system;
    return fs::is_file(file) && fs::can_read(file);
}

const char* os_name() { return qx_impl::platform::os_name; }
const char* arch_name() { return qx_impl::platform::arch_name; }
const char* compiler_name() { return qx_impl::platform::compiler_name; }

}  // namespace qx_dbg::core
