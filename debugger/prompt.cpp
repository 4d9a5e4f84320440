/*
 * Reads one command line, looks its first word up in func_map and returns the handler's answer on
 * whether to prompt again. The top-level loop and the loop at a stop share this function; context
 * tells them apart when a command fails, since the error is printed at the top level but passed on
 * during a run. Pending interrupts are handled before each read through the process's handler
 * chain, which can throw out of the prompt.
 */
#include "prompt.h"

#include <cctype>
#include <chrono>
#include <exception>
#include <iostream>

#include "breakpoints.h"
#include "error_log.h"
#include "options.h"
#include "quenscript/process.h"
#include "terminal_input.h"

namespace qx_dbg {

qx::flat_hash_map<std::string, command_handler> func_map;
std::shared_ptr<qx::context_type> context;
bool quit_sig = false;
bool no_optimize = false;

namespace {

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void consume_interrupt() {
    qx::process_context& pc = *qx::current_process;
    // The exchange claims the flag, so one raise runs the chain once; the plain load avoids a
    // write when nothing is pending.
    if (pc.is_sigint_raised.load() && pc.is_sigint_raised.exchange(false)) pc.sigint_handlers.run(nullptr);
}

// Without more input the top level ends and a stop lets the program run to its
// end, without stopping again.
bool end_of_input() {
    std::cout << std::endl;
    exec_by_step = false;
    step_into_function = false;
    rearm();
    return false;
}

}  // namespace

bool input_ended() { return stdin_buffer().ended(); }

std::int64_t time() {
    using clock = std::chrono::steady_clock;
    static const clock::time_point origin = clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - origin).count();
}

std::deque<qx_impl::any> split(const std::string& text) {
    std::deque<qx_impl::any> args;
    args.push_back(qx_impl::any::make<std::string>(path));
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_space(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !is_space(text[i])) ++i;
        // Trailing whitespace leaves start at the end of the text, and this test keeps it from
        // adding an empty argument. " x  yy " gives the path, "x" and "yy"; quotes do not group
        // words.
        if (i > start) args.push_back(qx_impl::any::make<std::string>(text.substr(start, i - start)));
    }
    return args;
}

bool quenscript_debugger() {
    std::cout << "> " << std::flush;
    std::string line;
    for (;;) {
        consume_interrupt();
        // A read served from buffered characters does not reset the mark, so a stale one would
        // make the loop drop a good line.
        stdin_buffer().forget_interrupt();
        const bool got_line = static_cast<bool>(std::getline(std::cin, line));
        // An interrupted read (a partial line is dropped): the interrupt chain
        // runs at the top of the loop.
        if (stdin_buffer().interrupted()) {
            std::cin.clear();
            continue;
        }
        // A last line without a newline still counts as read; the end of input shows at the next
        // prompt.
        if (got_line) break;
        if (input_ended()) return end_of_input();
        std::cin.clear();
    }

    std::size_t word_end = 0;
    while (word_end < line.size() && !is_space(line[word_end])) ++word_end;
    const std::string word = line.substr(0, word_end);
    std::size_t arg_begin = word_end;
    while (arg_begin < line.size() && is_space(line[arg_begin])) ++arg_begin;
    const std::string argument = line.substr(arg_begin);

    // Also true for a line that starts with whitespace, so " run" runs nothing.
    if (word.empty()) return true;
    const auto command = func_map.find(word);
    if (command == func_map.end()) {
        std::cout << "Undefined command: \"" << word << "\". Try \"help\"." << std::endl;
        return true;
    }
    try {
        return command->second(argument);
    } catch (const std::exception& e) {
        // At a stop the error travels into the program and ends its run.
        if (context) throw;
        write_log(e.what(), true);
        std::cerr << e.what() << std::endl;
        return true;
    }
}

}  // namespace qx_dbg
