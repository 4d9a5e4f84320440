// The compiled program of one context. Its head is the expression evaluator
// (string-literal table and scope manager); the statements follow.
#pragma once
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <string>

#include "runtime/runtime.h"

namespace qx {

class context_type;
class statement_base;

class instance_type : public runtime_type {
public:
    using scope_stack = domain_manager::scope_stack;
    using iterator = expr_tree::iterator;

    std::deque<statement_base*> statements;
    // A fiber or an asynchronous task installs its own stack of scopes here.
    scope_stack* external_stack = nullptr;
    // Where this instance reads its external stack: its own field, or for a
    // subcontext the parent instance's.
    scope_stack** external_stack_slot;
    bool return_flag = false;
    bool break_flag = false;
    bool continue_flag = false;
    std::shared_ptr<context_type> context;

    // The scope manager keeps a reference to the slot for its whole life, so a
    // subcontext's instance must not outlive its parent's instance.
    instance_type(std::shared_ptr<context_type> ctx, std::uint64_t stack_size)
        : runtime_type(external_stack, stack_size), external_stack_slot(&external_stack), context(std::move(ctx)) {}
    instance_type(std::shared_ptr<context_type> ctx, scope_stack** slot, std::uint64_t stack_size)
        : runtime_type(*slot, stack_size), external_stack_slot(slot), context(std::move(ctx)) {}
    instance_type(const instance_type&) = delete;
    instance_type& operator=(const instance_type&) = delete;

    // --- compiling and running (compile.cpp, interpret.cpp) ----------------------
    // Reads and compiles a script file; "<path>: No such file or directory" when it
    // cannot be opened. The path is the context's file name from then on.
    void compile(const std::string& path);
    void compile(std::istream& in);
    // Runs the top-level statements compiled so far.
    void interpret();
    // Drops the external scope stack of a fiber that failed.
    void clear_context() noexcept;
    // The metadata header, then every top-level statement's dump.
    std::ostream& dump_ast(std::ostream& os) const;

    // --- definitions (define_var.cpp) -------------------------------------------
    // Shape checks at compile time; reg declares the names in the innermost
    // compile-time name set, constant asks for folded initial values.
    void check_define_var(iterator it, bool reg, bool constant);
    void check_define_structured_binding(iterator it, bool reg);
    void check_declar_var(iterator it, bool reg);
    // Binds the names in the innermost scope: a copy of the value, the value itself
    // (link), or the folded value replacing an existing binding (constant).
    void parse_define_var(iterator it, bool constant, bool link);
    void parse_define_structured_binding(iterator it, bool constant, bool link);

private:
    void bind_elements(iterator list, const any& value, bool constant, bool link);
};

}  // namespace qx
