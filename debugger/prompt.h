// The debugger's prompt: one command line per call, at the top level and at a
// stop inside a running program.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "quenscript/any.h"
#include "quenscript/hash_map.h"

namespace qx {
class context_type;
}

namespace qx_dbg {

using command_handler = std::function<bool(const std::string&)>;

// Command word (long and short) to handler.
extern qx::flat_hash_map<std::string, command_handler> func_map;
// The running program; empty when none runs.
extern std::shared_ptr<qx::context_type> context;
// A quit was confirmed during a run.
extern bool quit_sig;
// The optimizer switch for the next run.
extern bool no_optimize;

// One prompt. True: prompt again; false: leave the caller's loop.
bool quenscript_debugger();

// Fills func_map with the twelve commands.
void fill_command_table();

// The program's arguments: the debugged file, then each word of text.
std::deque<qx_impl::any> split(const std::string& text);

// Milliseconds since the first call.
std::int64_t time();

// True once standard input has ended: a stop then lets the program run on.
bool input_ended();

}  // namespace qx_dbg
