/*
 * Carries out what is typed at the debugger's prompt. fill_command_table enters each handler under
 * a long and a short word, and a handler gets the rest of the command as text. Handlers that let
 * the program go on return false, while those that only show or change something return true.
 * Whether a program is running is read from the shared context pointer, which decides what many
 * commands may do; breakpoint commands work through the shared recorder, and expressions go
 * through evaluate. Errors are either printed by the handler or thrown to its caller.
 */
#include "commands.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "breakpoints.h"
#include "core_bridge.h"
#include "hooks.h"
#include "prompt.h"
#include "quenscript/errors.h"
#include "quenscript/helpers.h"
#include "quenscript/process.h"
#include "terminal_input.h"

namespace qx_dbg {

namespace {

void require_program() {
    // Thrown rather than printed, so the calling handler stops before it touches stepping state or
    // frames.
    if (!context) throw qx::runtime_error("Please launch a interpreter instance first.");
}

// The standard string-to-unsigned conversion of a 32-bit unsigned long:
// leading white space, an optional sign, decimal digits up to the first other
// character; failures carry the text "stoul".
unsigned long long to_unsigned(const std::string& text) {
    const char* p = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Checked here because strtoull would take a second sign itself: "+-5" is refused.
    if (!std::isdigit(static_cast<unsigned char>(*p))) throw std::invalid_argument("stoul");
    // strtoull sets errno only on failure, so an older ERANGE would otherwise count against this
    // call.
    errno = 0;
    const unsigned long long magnitude = std::strtoull(p, nullptr, 10);
    if (errno == ERANGE || magnitude > 0xffffffffULL) throw std::out_of_range("stoul");
    // A minus sign wraps modulo 2^32: "-1" gives 4294967295, and the mask turns the 4294967296 of
    // "-0" into 0.
    return negative ? (0x100000000ULL - magnitude) & 0xffffffffULL : magnitude;
}

// Also true for empty text, so a bare break command takes the line branch, where to_unsigned
// refuses it.
bool only_digits_and_space(const std::string& text) {
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// A script exception of the evaluated text must not reach the try blocks of the
// stopped program: it becomes the error an uncaught one gives.
qx_impl::any evaluate(const std::string& text) {
    try {
        // When the third argument is true, core::eval opens a scope that lasts just for this
        // evaluation.
        return core::eval(context, text, stopped_in_scopeless_body(), stopped_statement());
    } catch (const qx::lang_error& e) {
        throw qx::fatal_error("Uncaught exception: " + e.message);
    }
}

void invalid_option(const std::string& argument) { std::cout << "Invalid option: \"" << argument << "\"" << std::endl; }

}  // namespace

bool cmd_quit(const std::string&) {
    if (!context) return false;
    std::cout << "An interpreter instance is running, do you really want to quit?\n"
                 "Press (y) to confirm or press any other key to cancel."
              << std::endl;
    // A negative key other than key_interrupted falls through to quitting, as does y in either
    // case.
    const int key = read_key();
    // The end of input confirms: nothing could ever answer otherwise.
    // Ctrl+C cancels; its interrupt is handled by the next prompt.
    if (key == key_interrupted || (key >= 0 && std::tolower(key) != 'y')) return true;
    // Set before the exit handlers run, so code they call already sees that the debugger is
    // quitting.
    quit_sig = true;
    std::int32_t code = 0;
    qx::current_process->on_exit_handlers.run(&code);
    return false;
}

bool cmd_help(const std::string&) {
    std::cout << "Command           Shortcut    Function\n"
                 "\n"
                 "quit                     q    Exit the debugger\n"
                 "help                     h    Show help infomation\n"
                 "next                     n    Execute next statement\n"
                 "step                     s    Execute next statement and step into function\n"
                 "continue                 c    Continue execute program until next breakpint gets hit\n"
                 "backtrace               bt    Show stack backtrace\n"
                 "break [line|function]    b    Set breakpoint at specific line or function\n"
                 "lsbreak                 lb    List all breakpoints\n"
                 "rmbreak [id]            rb    Remove specific breakpoint\n"
                 "print [expression]       p    Evaluate the value of expression\n"
                 "optimizer [on|off]       o    Turn on or turn off the optimizer\n"
                 "run <...>                r    Run program with specific arguments\n"
                 "\n"
              << std::flush;
    return true;
}

bool cmd_next(const std::string&) {
    require_program();
    return false;
}

bool cmd_step(const std::string&) {
    require_program();
    // Lets the next stop be at any depth, so it may fall inside a called function; cmd_next leaves
    // this flag alone.
    step_into_function = true;
    return false;
}

bool cmd_continue(const std::string&) {
    require_program();
    exec_by_step = false;
    // Needed after the flag changes: with no line breakpoint listed the hook is now disarmed,
    // otherwise it stays armed.
    rearm();
    return false;
}

bool cmd_backtrace(const std::string&) {
    require_program();
    const qx::frame_stack& frames = qx::current_process->frames;
    // Walks from the end of the stack down, so the innermost call prints first. The top level is
    // printed separately below, and is the sole line when the stack is empty.
    for (const qx::call_record* r = frames.end(); r != frames.begin();) std::cout << *(--r)->name << '\n';
    std::cout << "function main()" << std::endl;
    return true;
}

bool cmd_break(const std::string& argument) {
    std::uint64_t id;
    if (only_digits_and_space(argument)) {
        unsigned long long line;
        try {
            // Both errors of to_unsigned, no digits and out of range, derive from
            // std::logic_error, so one handler reports them.
            line = to_unsigned(argument);
        } catch (const std::logic_error&) {
            invalid_option(argument);
            return true;
        }
        id = breakpoints.add_line(line);
    } else if (context) {
        // With a program running, the text is an expression whose value must be a script function;
        // add_func throws otherwise, and no breakpoint is announced.
        id = breakpoints.add_func(evaluate(argument));
    } else {
        // Without a program there is nothing to evaluate, so the name is kept until its function
        // is defined: "function foo" splits into two words and "foo" is stored.
        const auto words = split(argument);
        if (words.size() != 2) {
            invalid_option(argument);
            return true;
        }
        id = breakpoints.add_pending(words[1].const_val<std::string>());
        std::cout << "Breakpoint " << id << " pending." << std::endl;
        return true;
    }
    std::cout << "Breakpoint " << id << " has been set." << std::endl;
    return true;
}

bool cmd_lsbreak(const std::string&) {
    breakpoints.list();
    return true;
}

bool cmd_rmbreak(const std::string& argument) {
    breakpoints.remove(to_unsigned(argument));
    return true;
}

bool cmd_optimizer(const std::string& argument) {
    if (context) {
        std::cout << "Runtime Error: Can not tuning optimizer while interpreter is running." << std::endl;
    } else if (argument == "on") {
        // The flag has the opposite sense of the command: "on" clears it.
        no_optimize = false;
    } else if (argument == "off") {
        no_optimize = true;
    } else {
        std::cout << "Invalid option: \"" << argument << "\". Use \"on\" or \"off\"." << std::endl;
    }
    return true;
}

bool cmd_print(const std::string& argument) {
    if (!context) {
        std::cout << "Runtime Error: Please launch a interpreter instance first." << std::endl;
        return true;
    }
    try {
        const qx_impl::any value = evaluate(argument);
        // Printing stays inside the try, so an exception thrown while the value is written is
        // reported like a failed evaluation.
        std::cout << value << std::endl;
    } catch (const qx::debugger_marker&) {
        // Caught ahead of std::exception, so the marker reaches the caller and is not printed as a
        // failed evaluation.
        throw;
    } catch (const std::exception& e) {
        std::cout << "Evaluation Failed: " << e.what() << std::endl;
    }
    return true;
}

void fill_command_table() {
    const std::pair<const char*, const char*> words[] = {
        {"quit", "q"},  {"help", "h"},       {"next", "n"},    {"step", "s"},     {"continue", "c"}, {"backtrace", "bt"},
        {"break", "b"}, {"lsbreak", "lb"},   {"rmbreak", "rb"}, {"optimizer", "o"}, {"run", "r"},      {"print", "p"},
    };
    const command_handler handlers[] = {cmd_quit,  cmd_help,    cmd_next,    cmd_step,      cmd_continue, cmd_backtrace,
                                        cmd_break, cmd_lsbreak, cmd_rmbreak, cmd_optimizer, cmd_run,      cmd_print};
    // Compares only the lengths. Handler i belongs to word pair i, so a new command must go at the
    // same index in both arrays; index 10, for example, joins "run" and "r" to cmd_run.
    static_assert(std::size(words) == std::size(handlers));
    for (std::size_t i = 0; i < std::size(words); ++i) {
        func_map[words[i].first] = handlers[i];
        func_map[words[i].second] = handlers[i];
    }
}

}  // namespace qx_dbg
