// The run command: one program from compile to the end of its run.
#include <exception>
#include <iostream>

#include "breakpoints.h"
#include "commands.h"
#include "common/conio.h"
#include "core_bridge.h"
#include "options.h"
#include "prompt.h"
#include "quenscript/errors.h"
#include "quenscript/process.h"
#include "signals.h"

namespace qx_dbg {

namespace {

// Runs one phase of the run; true when an exit request or an interrupt ended it.
template <class Phase>
bool ended_by_request(Phase phase) {
    try {
        phase();
        return false;
    } catch (const qx::debugger_marker& marker) {
        if (marker.kind == qx::debugger_marker::interrupt) {
            qx::process_context::cleanup_context();
            activate_sigint_handler();
        }
        return true;
    }
}

}  // namespace

bool cmd_run(const std::string& argument) {
    if (context) {
        std::cout << "Runtime Error: Can not run two or more instance at the same time." << std::endl;
        return true;
    }
    qx::current_process->exit_code = 0;
    // A failure before compiling reports the clock's own reading.
    std::int64_t start = 0;
    try {
        context = core::create_context(split(argument));
        core::disable_optimizer(context, no_optimize);
        if (!qsym_path.empty()) core::import_qsym(context, path, qsym_path);

        std::cout << "Compiling..." << std::endl;
        start = time();
        // Compiling runs the top-level code of imported packages, so an exit request
        // or an interrupt can end the run here as well as while it runs.
        if (!ended_by_request([] { core::compile(context, path); })) {
            std::cout << "The compiler has exited normally, up to " << time() - start << "ms." << std::endl;

            std::cout << "Launching new interpreter instance..." << std::endl;
            start = time();
            ended_by_request([] { core::interpret(context); });
        }
    } catch (...) {
        core::collect_garbage(context);
        qx_impl::conio::restore_terminal();
        std::cout.flush();
        std::cerr << "\nFatal Error: An exception was detected, the interpreter instance will terminate immediately."
                  << std::endl
                  << "The interpreter instance has exited unexpectedly, up to " << time() - start << "ms." << std::endl;
        reset_status();
        throw;
    }
    core::collect_garbage(context);
    qx_impl::conio::restore_terminal();
    std::cout << "\nThe interpreter instance has exited normally with exit code " << qx::current_process->exit_code
              << ", up to " << time() - start << "ms." << std::endl;
    reset_status();
    return !quit_sig;
}

}  // namespace qx_dbg
