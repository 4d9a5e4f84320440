// A statement list compiled for a loop or a conditional: one entry per statement
// with its run function called directly. An expression line runs its compiled
// form; every other statement its own run_impl. Events are polled before each
// statement, the step hook gets each compiled line at the point its run_impl
// would give it, and errors are positioned at the statement, as the statement
// list run does.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/runtime.h"
#include "statement/statement.h"

namespace qx::compiled {

class define;
class line;
class result;
class test;

class body {
public:
    // ctx: the context of the statement running the list; a statement of
    // another keeps to its own run_impl, as every statement does while the
    // compiled forms are off.
    body(const statement_list& list, const context_type* ctx);
    body(const body&) = delete;
    body& operator=(const body&) = delete;

    // One pass of a loop body (runner.h's run_pass): false when the loop ends.
    // The loop checked the stack when it started: every pass runs at the same
    // depth, and a compiled line goes no deeper.
    bool run_pass(runtime_type& inst) const;
    // The statement list run: stops once a flag is set. The caller has checked
    // the stack, in its own frame.
    void run_list(runtime_type& inst) const;

    // How an entry runs: its own run_impl, or, for a line of the list's
    // context, its compiled form, what an if (with or without else) does,
    // what a return does, or what a var or link definition does.
    enum class how : std::uint8_t { general, line, if_, ifelse, return_, define };
    struct entry {
        statement_base* src;
        const line* form;      // how::line
        const result* value;   // how::return_, made with this body
        const test* cond;      // how::if_, how::ifelse: the condition and the
        const body* then;      // bodies, made with this body
        const body* other;     // how::ifelse: the else part
        const entry* single;   // how::if_: the body's one compiled line, if so
        const define* def;     // how::define
        how run;
        bool scoped;           // how::if_, how::ifelse: a body pushes a scope
    };
    // The one entry of a list of one compiled line, else nullptr.
    const entry* single_line() const noexcept {
        return entries.size() == 1 && entries[0].run == how::line ? &entries[0] : nullptr;
    }

    const std::vector<entry>& list() const noexcept { return entries; }

    ~body();

private:
    std::vector<entry> entries;
    std::vector<std::unique_ptr<result>> results;
};

}  // namespace qx::compiled
