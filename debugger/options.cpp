/*
 * Turns the argument vector into process settings and prints the usage, version and banner texts.
 * quenscript_args works from left to right and applies each option as it meets it: flags and file
 * paths go to globals, while import paths and the stack size go straight into qx::current_process,
 * which must therefore exist first. A bad argument throws and leaves the earlier settings in
 * place. write_version shows the import path as it stands at the call, so start-up completes that
 * path beforehand.
 */
#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "quenscript/physical_memory.h"
#include "core_bridge.h"
#include "error_log.h"
#include "quenscript/errors.h"
#include "quenscript/numeric.h"
#include "quenscript/process.h"

namespace qx_dbg {

bool show_help_info = false;
bool silent = false;
bool show_version_info = false;
// Takes effect even when a later argument is bad: "-w --bad" sets it, then throws, and
// run_debugger still waits for a key.
bool wait_before_exit = false;
// The step hook compares this text with the file name of each statement it examines and ignores
// those that differ, so it must keep the spelling that is handed to the compiler.
std::string path;
std::string qsym_path;

namespace {

[[noreturn]] void syntax_error() { throw qx::fatal_error("argument syntax error."); }

// The stack size is a 32-bit unsigned decimal; anything else fails like the
// standard conversion does, with the text "stoul". A negative size would ask
// for an impossible reservation, so it is refused as bad syntax.
std::uint32_t parse_stack_size(const std::string& text) {
    const char* begin = text.c_str();
    while (*begin == ' ' || (*begin >= '\t' && *begin <= '\r')) ++begin;
    // strtoull accepts a minus sign and wraps the result, so "-18446744073709551615" would
    // otherwise arrive as 1.
    if (*begin == '-') syntax_error();
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // look like a failure here.
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(begin, &end, 10);
    if (end == begin) throw std::invalid_argument("stoul");
    // The conversion is 64 bits wide, so the 32-bit limit needs its own test: 4294967295 passes
    // and 4294967296 throws.
    if (errno == ERANGE || value > 0xffffffffULL) throw std::out_of_range("stoul");
    return static_cast<std::uint32_t>(value);
}

// Room for `size` entries in each stack is reserved at once; a size whose room
// exceeds the machine's memory is refused before any is asked for.
void resize_stacks(std::uint32_t size) {
    qx::process_context& pc = *qx::current_process;
    // Below 1000 the fiber stack gets a fixed 64 entries, from there on a tenth of the size: 999
    // gives 64, 1000 gives 100, 5000 gives 500.
    const std::uint64_t fibers = size < 1000 ? 64 : size / 10;
    // Widened to 64 bits before multiplying, so a large size cannot wrap around and slip under the
    // memory limit.
    const std::uint64_t bytes = std::uint64_t(size) * sizeof(qx::call_record) +
                                fibers * sizeof(pc.fiber_stack[0]);
    const auto refuse = [size] {
        throw qx::fatal_error("stack size " + std::to_string(size) + " cannot be reserved.");
    };
    // A system that overcommits memory may grant a reservation it cannot back, so waiting for
    // bad_alloc alone would not be enough.
    if (bytes > qx_impl::platform::physical_memory()) refuse();
    try {
        pc.frames.reserve(size);
        pc.fiber_stack.reserve(fibers);
    } catch (const std::bad_alloc&) {
        refuse();
    }
    // Recorded last, so a refused size leaves the previous limit in force.
    pc.stack_size = size;
}

void append_import_path(const char* value) { qx::current_process->import_path += ";" + core::process_path(value); }

}  // namespace

int quenscript_args(int argc, char** argv) {
    if (argc < 2) return 1;
    struct flag_option {
        std::string_view long_form, short_form;
        bool* flag;
    };
    // Each flag's own bool also records that it was given, so both spellings count as one option
    // and "-s --silent" is a syntax error. This relies on the flags being false at the start.
    const flag_option flags[] = {
        {"--help", "-h", &show_help_info},
        {"--silent", "-s", &silent},
        {"--version", "-v", &show_version_info},
        {"--wait-before-exit", "-w", &wait_before_exit},
    };
    // --import-path and --stack-resize may be repeated; the other options may not.
    bool awaiting_import_path = false, awaiting_stack_size = false;
    bool qsym_given = false, log_path_given = false;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The argument after -i is taken as its value whatever it looks like: "-i -s" adds a path
        // named "-s" and does not set silent.
        if (awaiting_import_path) {
            append_import_path(argv[i]);
            awaiting_import_path = false;
            continue;
        }
        if (awaiting_stack_size) {
            resize_stacks(parse_stack_size(argv[i]));
            awaiting_stack_size = false;
            continue;
        }
        // The first argument without a leading dash ends parsing, and an empty one counts as such.
        // Whatever follows it is left for the caller to judge.
        if (arg.empty() || arg[0] != '-') return i;

        bool matched = false;
        for (const flag_option& f : flags) {
            if (arg != f.long_form && arg != f.short_form) continue;
            if (*f.flag) syntax_error();
            *f.flag = matched = true;
        }
        if (matched) continue;
        if (arg == "--qsym" || arg == "-g" || arg == "--log-path" || arg == "-l") {
            const bool qsym = arg == "--qsym" || arg == "-g";
            bool& given = qsym ? qsym_given : log_path_given;
            // Unlike the repeatable options, these take their value at once, so a missing value is
            // noticed here. The ++i below steps over it.
            if (given || i + 1 >= argc) syntax_error();
            given = true;
            (qsym ? qsym_path : log_path) = core::process_path(argv[++i]);
        } else if (arg == "--import-path" || arg == "-i") {
            awaiting_import_path = true;
        } else if (arg == "--stack-resize" || arg == "-S") {
            awaiting_stack_size = true;
        } else {
            syntax_error();
        }
    }
    if (awaiting_import_path) syntax_error();
    // No file was found. The caller accepts this only when help or version was asked for.
    return argc;
}

void write_usage() {
    std::cout << "Usage: qx_dbg [options...] <FILE>\n"
                 "Options:\n"
                 "    Option                Mnemonic   Function\n"
                 "  --help                 -h          Show help infomation\n"
                 "  --silent               -s          Close the command prompt\n"
                 "  --version              -v          Show version infomation\n"
                 "  --wait-before-exit     -w          Wait before process exit\n"
                 "  --qsym         <FILE>  -g <FILE>   Read qSYM from file\n"
                 "  --stack-resize <SIZE>  -S <SIZE>   Reset the size of runtime stack\n"
                 "  --log-path     <PATH>  -l <PATH>   Set the log path\n"
                 "  --import-path  <PATH>  -i <PATH>   Set the import path\n"
                 "\n"
              << std::flush;
}

namespace {
constexpr const char* rights_line = "Copyright (C) The Quenscript developers. All rights reserved.";
constexpr const char* site_line = "Sources, documentation and issues: see README.md of the Quenscript repository.";
}  // namespace

void write_version() {
    const qx::process_context& pc = *qx::current_process;
    std::cout << "Quenvar Script Programming Language Debugger\nVersion: " << pc.version << '\n'
              << "This program comes with ABSOLUTELY NO WARRANTY, to the extent permitted by law.\n"
              << rights_line << '\n'
              << site_line << '\n'
              << '\n'
              << "\nMetadata:\n"
              << "  Import Path: " << pc.import_path << '\n'
              << "  STD Version: " << qx::numeric_to_text(pc.std_version) << '\n'
              << "  API Version: " << "251001" << '\n'
              << "  ABI Version: " << "251002" << '\n'
              << "  Runtime Env: " << core::os_name() << "-" << core::arch_name() << '\n'
              << "  Compile Env: " << core::compiler_name() << '\n'
              << '\n'
              << std::flush;
}

void write_banner() {
    std::cout << "Quenvar Script Programming Language Debugger\nVersion: " << qx::current_process->version << " ["
              << core::compiler_name() << " on " << core::os_name() << "]\n"
              << rights_line << '\n'
              << site_line << '\n'
              << '\n'
              << std::flush;
}

}  // namespace qx_dbg
