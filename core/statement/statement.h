// Statements: what generators build from matched lines and what the instance runs.
// Every statement is recorded in statement_base::gc when made; lists of nested
// statements only point at them, and garbage collection frees them all together.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/object_registry.h"
#include "lexer/tokens.h"
#include "lexer/source_file.h"
#include "quenscript/errors.h"
#include "quenscript/hash_map.h"
#include "quenscript/process.h"

namespace qx {

class context_type;

// Statement kinds. Compared, not only reported: 25 marks the closing line of a
// block, and block generators sort their bodies by these numbers. 0 and 16 are unused.
enum class statement_types : std::int32_t {
    none = 0,
    expression = 1,
    import_ = 2,
    package = 3,
    involve = 4,
    block = 5,
    name_space = 6,
    var = 7,
    link = 8,
    constant = 9,
    if_ = 10,
    else_ = 11,
    switch_ = 12,
    case_ = 13,
    default_ = 14,
    while_ = 15,
    loop = 17,
    for_ = 18,
    foreach = 19,
    break_ = 20,
    continue_ = 21,
    struct_ = 22,
    function = 23,
    return_ = 24,
    end = 25,
    try_ = 26,
    catch_ = 27,
    throw_ = 28,
};

class statement_base;
using statement_list = std::deque<statement_base*>;

// What statements tell the name resolver (resolve/names.h) about themselves: the
// expressions they evaluate, the names they bind and the scopes they open, in
// the order they run. A statement that binds names the resolver cannot know says
// binds_unknown; one that runs statements in scopes it does not describe hands
// them to unmodelled.
class binding_walk {
public:
    virtual ~binding_walk() = default;
    // An expression evaluated in the current scope.
    virtual void reads(const expr_tree& tree) = 0;
    // An expression evaluated in the current scope on every pass of a loop, so
    // that a definition anywhere in that scope may be there already.
    virtual void reads_each_pass(const expr_tree& tree) = 0;
    // The head of a var, link or constant line: each value read, then its names
    // bound, element by element.
    virtual void defines(const expr_tree& head) = 0;
    // A name bound in the current scope.
    virtual void binds(const std::string& name) = 0;
    // Names that cannot be known here may be bound in the current scope.
    virtual void binds_unknown() = 0;
    // A scope pushed, and popped again (or emptied and reused: closed and opened).
    virtual void open_scope() = 0;
    virtual void close_scope() = 0;
    // A script function's body: a call scope with the parameters, then the body.
    virtual void function_body(const std::vector<std::string>& parameters, const statement_list& body) = 0;
    // Statements run in a scope of their own that is not described (a struct or
    // namespace body): nothing in them is resolved, functions defined there are.
    virtual void unmodelled(const statement_list& body) = 0;
    // Statements run in order in the current scope.
    void runs(const statement_list& body);
    // Each statement of a body, told before what the statement says of itself
    // (the debugger finds where it stopped this way); the resolver needs none.
    virtual void visits(const statement_base&) {}
};

class statement_base {
public:
    std::shared_ptr<context_type> context;
    // Line number of the last token of the statement's first source line.
    std::uint32_t line_num;
    // The statement stands in a body that runs in the scope around it
    // (compiled/scopes.h): the debugger evaluates at a stop here in an empty
    // scope of its own, which is what the body's scope would have been.
    bool in_scopeless_body = false;

    statement_base(std::shared_ptr<context_type> ctx, std::uint64_t line) noexcept
        : context(std::move(ctx)), line_num(static_cast<std::uint32_t>(line)) {}
    statement_base(const statement_base&) = delete;
    statement_base& operator=(const statement_base&) = delete;
    virtual ~statement_base() = default;

    virtual statement_types get_type() const noexcept = 0;
    virtual void run_impl() = 0;
    // What the interactive front end runs; only expression lines differ.
    virtual void repl_run_impl() { run_impl(); }
    virtual void dump(std::ostream& os) const;
    // What the statement evaluates and binds, for the name resolver: every kind
    // must say, so that none is resolved wrongly by being left out.
    virtual void bindings(binding_walk& walk) const = 0;

    // Polls the process events, then runs; errors come out positioned at this statement.
    void run() {
        try {
            current_process->poll_event();
            run_impl();
        } catch (const std::exception& e) {
            rethrow_positioned(e);
        }
    }

    const std::string& get_file_path() const noexcept;
    const std::string& get_package_name() const noexcept;
    // The statement's source line; an empty text when the context has no such line.
    const std::string& get_raw_code() const noexcept;

    // Rethrows e, the error being handled, positioned at this statement (see
    // qx::rethrow_positioned); call it only from the handler that caught e.
    [[noreturn]] void rethrow_positioned(const std::exception& e) const;

    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    static object_registry<statement_base, flat_hash_set<statement_base*>> gc;

    // Garbage collection, in two steps like the tokens': release_values() drops the
    // values statements hold while every statement still exists (a release may run
    // script code), then destroy_all() runs every destructor and empties the registry.
    static void release_values() noexcept;
    static void destroy_all() noexcept;

protected:
    // Drops the values the statement holds; statement classes holding values override it.
    virtual void release() noexcept {}

    // The first step of run_impl in every statement class except import and the
    // else, case, default and catch markers: lets the debugger stop here.
    void debugger_step();
};

}  // namespace qx

#ifdef QX_DEBUGGER_HOOKS
// Defined by every program that links the debugger build of the core: there is no
// default, so a host that forgets one does not link.
void qx_debugger_step_callback(qx::statement_base* statement);
#endif

namespace qx {

// Whether the step hook is called: a host that stops at breakpoints or steps sets
// it while it has any and clears it while it has none. Set by default, so that a
// host that never clears it sees every statement.
inline std::atomic<bool> step_hook_armed{true};

// Whether the step hook is to be called now; never in a core built without it.
[[gnu::always_inline]] inline bool step_hook_on() noexcept {
#ifdef QX_DEBUGGER_HOOKS
    return step_hook_armed.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

// The step hook for s, when it is on: what each statement's run gives the
// debugger before it does anything. s by reference: a caller's load of it
// then stays inside the test.
[[gnu::always_inline]] inline void step_hook(statement_base* const& s) {
#ifdef QX_DEBUGGER_HOOKS
    if (step_hook_on()) [[unlikely]]
        qx_debugger_step_callback(s);
#else
    (void)s;
#endif
}

// Whether anything but the program itself may run before the next statement:
// an interrupt to dispatch, or the step hook. While neither is, a fast path may
// run many statements without polling or calling the hook.
[[gnu::always_inline]] inline bool events_pending() noexcept {
    bool on = current_process->interrupt_pending();
    on |= step_hook_on();
    return on;
}

inline void statement_base::debugger_step() { step_hook(this); }

// Statements are walked on every run of a block; keep the base this small.
static_assert(sizeof(statement_base) == 32);

// Runs a statement list in order: events are polled before each statement, and the
// list stops once a return, break or continue flag of the instance is set. An error
// is positioned at the statement that raised it; script exceptions pass untouched.
template <class Instance>
void run_statements(const statement_list& list, const Instance& instance) {
    for (statement_base* s : list) {
        s->run();
        if (instance.return_flag || instance.break_flag || instance.continue_flag) return;
    }
}

}  // namespace qx
