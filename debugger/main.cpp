// qx_dbg: start-up, the top-level prompt loop and the exit code.
#include <cstdint>
#include <exception>
#include <iostream>

#include "breakpoints.h"
#include "commands.h"
#include "common/conio.h"
#include "core_bridge.h"
#include "error_log.h"
#include "hooks.h"
#include "options.h"
#include "prompt.h"
#include "quenscript/errors.h"
#include "quenscript/process.h"
#include "signals.h"
#include "terminal_input.h"

namespace qx_dbg {

namespace {

// Stores the code before throwing, because the throw unwinds the running program and cmd_run
// prints exit_code afterwards. The argument must point to a 32-bit integer.
bool exit_request_handler(void* code) {
    qx::current_process->exit_code = *static_cast<std::int32_t*>(code);
    throw qx::debugger_marker(qx::debugger_marker::exit_request);
}

bool sigint_handler(void*) { throw qx::debugger_marker(qx::debugger_marker::interrupt); }

// Clears cin's state so the next prompt can read again. It is pushed after sigint_handler and so
// sits in front of it, where that handler's throw does not come first.
bool input_clear_handler(void*) {
    std::cin.clear();
    return false;
}

}  // namespace

void quenscript_main(int argc, char** argv) {
    if (argc < 2) throw qx::fatal_error("no input file.");
    const int index = quenscript_args(argc, argv);
    qx::process_context& pc = *qx::current_process;
    pc.import_path += ";" + core::get_import_path();

    // Both texts are served before the file checks, so "-h" alone works although index equals argc
    // then. Help wins when both are given.
    if (show_help_info) return write_usage();
    if (show_version_info) return write_version();

    if (index == argc) throw qx::fatal_error("no input file.");
    // The script must be the last argument: "qx_dbg a b" leaves argc - index at 2 and is refused.
    if (argc - index > 1) throw qx::fatal_error("argument syntax error.");
    path = core::process_path(argv[index]);
    if (!core::is_readable_file(path)) throw qx::fatal_error("invalid input file.");
    core::prepend_import_path(path);

    if (!silent) write_banner();

    pc.on_exit_handlers.push_front(exit_request_handler);
    pc.sigint_handlers.push_front(sigint_handler);
    pc.sigint_handlers.push_front(input_clear_handler);
    fill_command_table();
    activate_sigint_handler();

    for (;;) {
        try {
            if (!quenscript_debugger()) return;
        } catch (const qx::debugger_marker& marker) {
            // Only an interrupt returns to the prompt, after the process stacks and any program
            // are cleared; other markers leave the loop.
            if (marker.kind != qx::debugger_marker::interrupt) throw;
            qx::process_context::cleanup_context();
            core::collect_garbage(context);
            reset_status();
            activate_sigint_handler();
        }
    }
}

namespace {

void report_final_error(const char* text) {
    write_log(text, false);
    std::cerr << text << std::endl;
}

}  // namespace

int run_debugger(int argc, char** argv) {
    // Precedes the buffer swap: in libstdc++ this call gives cin a new buffer, which would
    // displace the one installed next.
    std::ios::sync_with_stdio(false);
    install_terminal_input();
    mark_interpreting_thread();
    // Nothing to stop at yet: statements run without calling the step hook.
    rearm();
    // A script may switch echo off; every run and the process end with these settings.
    qx_impl::conio::save_terminal();
    // Stays 0 unless an exception arrives here; the debugged program's own exit code is printed by
    // the run command and not returned. A shell sees -1 as 255.
    int exit_code = 0;
    try {
        quenscript_main(argc, argv);
    } catch (const std::exception& e) {
        report_final_error(e.what());
        exit_code = -1;
    } catch (...) {
        report_final_error("Uncaught exception: Unknown exception");
        exit_code = -1;
    }
    if (wait_before_exit) {
        // Pushes out pending normal output first, so the exit notice on standard error appears
        // after it.
        std::cout.flush();
        std::cerr << "\nProcess finished with exit code " << exit_code << "\n\nPress any key to exit..." << std::endl;
        read_key();
    }
    std::cout.flush();
    qx_impl::conio::restore_terminal();
    return exit_code;
}

}  // namespace qx_dbg

int main(int argc, char** argv) { return qx_dbg::run_debugger(argc, argv); }
