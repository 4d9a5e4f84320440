/*
 * Takes raw input lines, sorts them into blanks, comments, at-sign commands and source, and runs
 * source statement by statement. Source text is lexed into token lines, and each is matched to a
 * generator. Outside a block the statement is translated and run at once; inside one, lines are
 * preprocessed and queued until the outermost block closes, then translated together. The stack of
 * open generators and the queue of lines describe the same unfinished block, so an error in source
 * code clears both before it leaves.
 */
#include "instance/repl.h"

#include <cctype>
#include <utility>

#include "codegen/compile_pass.h"
#include "codegen/method.h"
#include "codegen/translator.h"
#include "compiler/compiler.h"
#include "instance/instance_of.h"
#include "quenscript/cni.h"
#include "quenscript/errors.h"
#include "quenscript/process.h"
#include "runtime/domain.h"

namespace qx {

namespace {

constexpr const char* repl_file_name = "<REPL_ENV>";
constexpr const char* language_standard = "251001";

// Runs the exit chain as a normal end of the program would.
void request_exit() {
    std::int32_t code = 0;
    current_process->on_exit_handlers.run(&code);
}

// The front end's own poll before a statement: the statements it runs at the top
// level do not poll themselves. An exit deferred by code that could not throw
// still ends the program rather than interrupting it.
void poll_interrupt() {
    process_context& process = *current_process;
    // Reading and clearing the flag in one step lets one poll serve one raised request.
    if (!process.is_sigint_raised.exchange(false)) return;
    const auto deferred = process.deferred_request;
    // Cleared before any handler runs, so a handler that throws leaves no request behind.
    process.deferred_request = process_context::deferred_type::none;
    if (deferred == process_context::deferred_type::exit) {
        std::int32_t code = process.exit_code;
        process.on_exit_handlers.run(&code);
        return;
    }
    std::uint64_t zero = 0;
    process.sigint_handlers.run(&zero);
}


}  // namespace

repl::repl(std::shared_ptr<context_type> ctx) : context(std::move(ctx)) {
    // Only saves reallocations; blocks may nest deeper.
    block_stack.reserve(64);
    compiler_type& compiler = compiler_of(context);
    instance_type& instance = instance_of(context);
    context->file_name = repl_file_name;
    // A line that folds to one value is what the user asked to see.
    compiler.ignore_constant_lines = false;
    // The check avoids a second declaration when the context's innermost set already holds the
    // name.
    if (!compiler.names.declared_in_innermost("quit")) compiler.names.declare("quit");
    instance.scopes.add_buildin_var("quit", make_cni([] { request_exit(); }, callable::plain));
}

void repl::exec(const std::string& line) {
    // Counted before any return, so blank lines and comments count as well.
    ++line_num;
    std::size_t first = 0;
    while (first < line.size() && std::isspace(static_cast<unsigned char>(line[first]))) ++first;
    if (first == line.size()) return;
    // Tested before multi_line, so a comment between "@begin" and "@end" never enters the joined
    // text.
    if (line[first] == '#') {
        context->source_lines.emplace_back();
        return;
    }
    // At-sign lines are recognised in multi-line mode too; otherwise "@end" could not be reached.
    if (line[first] != '@') {
        if (multi_line) {
            context->source_lines.emplace_back();
            // Nothing is put between the pieces: "x = 1" followed by "+ 2" runs as "x = 1+ 2".
            multi_line_buffer += line;
        } else {
            context->source_lines.push_back(line);
            run(line);
        }
        return;
    }
    // White space goes everywhere, not just at the ends: "@ charset : gbk" gives "charset:gbk".
    for (std::size_t i = first + 1; i < line.size(); ++i)
        if (!std::isspace(static_cast<unsigned char>(line[i]))) command += line[i];
    run_command();
}

// The errors raised here directly do not go through fail, so open blocks and text being joined
// survive a mistyped command.
void repl::run_command() {
    const std::string text = std::move(command);
    command.clear();
    // A "begin" inside multi-line mode, or an "end" outside it, falls through to the grammar error
    // at the bottom.
    if (text == "begin" && !multi_line) {
        multi_line = true;
        context->source_lines.emplace_back();
        return;
    }
    if (text == "end" && multi_line) {
        multi_line = false;
        std::string joined;
        // The buffer is emptied before the text runs, so the next "@begin" starts clean even if
        // run throws.
        joined.swap(multi_line_buffer);
        run(joined);
        return;
    }
    // Only the first colon splits: "charset:gbk" gives "charset" and "gbk". Without a colon the
    // whole text is the name and arg is empty.
    const std::size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    const std::string arg = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    const std::string code = "@" + name + ": " + arg;
    if (name == "exit") {
        request_exit();
    } else if (name == "charset") {
        if (arg == "ascii")
            encoding = charset::ascii;
        else if (arg == "utf8")
            encoding = charset::utf8;
        else if (arg == "gbk")
            encoding = charset::gbk;
        else
            throw exception(line_num, context->file_name, code, "Unavailable encoding.");
    } else if (name == "require") {
        // Compared as text: "3" asks for more than "251001".
        if (arg.compare(language_standard) > 0)
            throw exception(line_num, context->file_name, code,
                            "Newer Language Standard required: " + arg + ", now on " + language_standard);
    } else {
        throw exception(line_num, context->file_name, arg.empty() ? "@" + name : code,
                        "Wrong grammar for preprocessor command.");
    }
    context->source_lines.emplace_back();
}

// The whole text is lexed before its first line is interpreted, so a lexing error runs nothing,
// while an error in a later line leaves the effects of earlier ones in place.
void repl::run(const std::string& code) {
    if (code.empty()) return;
    token_lines lines;
    try {
        compiler_type& compiler = compiler_of(context);
        compiler.constants.clear();
        compiler.build_line(compiler_type::char_buff(code.begin(), code.end()), lines, 1, encoding);
    } catch (const lang_error& e) {
        fail(code, &e, nullptr);
    } catch (const std::exception& e) {
        fail(code, nullptr, &e);
    }
    // interpret leaves its errors in their final form.
    for (token_line& line : lines) {
        try {
            interpret(code, line);
        } catch (...) {
            // Errors that passed through fail are already reset, and a second reset finds no open
            // blocks. Anything thrown that interpret does not catch is cleaned up only here.
            reset_status();
            throw;
        }
    }
}

void repl::interpret(const std::string& code, std::deque<token_base*>& line) {
    try {
        method_base* g = context->translator->match(line);
        statement_base* s = nullptr;
        switch (g->get_type()) {
        case method_types::block: {
            // The block's scope must be open before its header line is preprocessed, so that
            // preprocessing works inside it.
            open_block(g);
            {
                // The extra braces end the wrapper's life before line is moved into the queue.
                single_line one(line);
                g->preprocess(context, one.lines());
            }
            pending_lines.push_back(std::move(line));
            break;
        }
        // Translated on the spot even inside an open block: it is neither queued nor run as a
        // statement.
        case method_types::immediate: {
            single_line one(line);
            g->translate(context, one.lines());
            break;
        }
        case method_types::single: {
            const bool closing = g->get_target_type() == statement_types::end;
            if (block_stack.empty()) {
                if (closing) throw runtime_error("Hanging end statement.");
                single_line one(line);
                g->preprocess(context, one.lines());
                s = g->translate(context, one.lines());
                break;
            }
            // An inner line is only preprocessed now; its translation waits for the outermost end.
            if (!closing) {
                {
                    single_line one(line);
                    g->preprocess(context, one.lines());
                }
                pending_lines.push_back(std::move(line));
                break;
            }
            method_base* opener = close_block();
            // This end closed an inner block, so it is queued like any other line. For "if a",
            // "while b", "end", "end", the first end is the third queued line; the second empties
            // the stack and translates those three, its own line passed separately.
            if (!block_stack.empty()) {
                {
                    single_line one(line);
                    g->preprocess(context, one.lines());
                }
                pending_lines.push_back(std::move(line));
                break;
            }
            token_lines block = std::move(pending_lines);
            // Emptied before translation, so the queue is in a known state whether or not that
            // throws.
            pending_lines.clear();
            auto* closer = dynamic_cast<method_end*>(g);
            s = closer ? closer->translate_end(opener, context, block, line) : opener->translate(context, block);
            break;
        }
        default:
            throw runtime_error("Null type of grammar.");
        }
        // Still null after a block opener, a queued line or an immediate one, which leaves nothing
        // to run.
        if (s) {
            poll_interrupt();
            if (echo)
                s->repl_run_impl();
            else
                s->run_impl();
            // A break or continue outside every loop ends with its line, as at the
            // top level of a script.
            instance_type& instance = instance_of(context);
            instance.break_flag = false;
            instance.continue_flag = false;
        }
        finish_line();
    } catch (const lang_error& e) {
        fail(code, &e, nullptr);
    } catch (const std::exception& e) {
        fail(code, nullptr, &e);
    }
}

// Exactly one of the two pointers is set: error is dereferenced whenever script_error is null.
void repl::fail(const std::string& code, const lang_error* script_error, const std::exception* error) {
    reset_status();
    if (script_error) throw fatal_error("Uncaught exception: " + script_error->message);
    rethrow_positioned(*error, line_num, context->file_name, code);
}

void repl::reset_status() {
    compiler_type& compiler = compiler_of(context);
    // The saved depths mean something only while a block is open, because open_block records them
    // for the outermost one.
    if (!block_stack.empty()) {
        // The blocks an error discarded take their scopes and name sets with them.
        instance_of(context).scopes.remove_domains_above(scopes_before_blocks);
        while (compiler.names.count() > name_sets_before_blocks) compiler.names.pop();
    }
    pending_lines.clear();
    block_stack.clear();
    multi_line = false;
    multi_line_buffer.clear();
    command.clear();
    // Must follow the clearing of block_stack, as finish_line keeps the innermost names while a
    // block is open.
    finish_line();
}

void repl::open_block(method_base* generator) {
    compiler_type& compiler = compiler_of(context);
    domain_manager& scopes = instance_of(context).scopes;
    // Nested blocks leave the saved depths alone, so an error at any nesting unwinds to the state
    // before the outermost block.
    if (block_stack.empty()) {
        scopes_before_blocks = scopes.active().size();
        name_sets_before_blocks = compiler.names.count();
    }
    block_stack.push_back(generator);
    open_block_scope(context);
}

// Needs an open block, since back on an empty vector is undefined; interpret checks before
// calling.
method_base* repl::close_block() {
    method_base* opener = block_stack.back();
    block_stack.pop_back();
    close_block_scope(context, opener);
    return opener;
}

void repl::finish_line() const {
    compiler_type& compiler = compiler_of(context);
    compiler.utilize_metadata();
    // Inside a block the names are the block's own, and later lines of it rely on
    // them (an if's else, a struct's members); they go when the block closes.
    if (block_stack.empty()) compiler.names.clear_innermost();
}

}  // namespace qx
