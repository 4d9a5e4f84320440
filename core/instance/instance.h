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

class compiler_type;
class context_type;
class statement_base;

class instance_type final : public runtime_type {
public:
    using scope_stack = domain_manager::scope_stack;
    using iterator = expr_tree::iterator;

    std::deque<statement_base*> statements;
    // A fiber or an asynchronous task installs its own stack of scopes here (its
    // scope manager's own slot).
    scope_slot& external_stack;
    // Where this instance reads its external stack: its own slot, or for a
    // subcontext the parent instance's.
    scope_slot* external_stack_slot;
    std::shared_ptr<context_type> context;

    // A subcontext's instance reads through its parent's slot while that lives
    // (garbage collection may free the parent's first). The instance
    // of the context its compiler belongs to folds for that compiler. The instance
    // is its context's evaluator from construction to destruction.
    instance_type(std::shared_ptr<context_type> ctx, std::uint64_t stack_size);
    instance_type(std::shared_ptr<context_type> ctx, scope_slot* slot, std::uint64_t stack_size);
    instance_type(const instance_type&) = delete;
    instance_type& operator=(const instance_type&) = delete;
    ~instance_type();

    // --- compiling and running (compile.cpp, interpret.cpp) ----------------------
    // Reads and compiles a script file; "<path>: No such file or directory" when it
    // cannot be opened. The path is the context's file name from then on.
    void compile(const std::string& path);
    void compile(std::istream& in);
    // Runs the top-level statements compiled so far.
    void interpret();
    // Drops the external scope stack of a fiber that failed.
    void clear_context() noexcept;
    // --- imports (import.cpp) -------------------------------------------------
    // Searches each directory of path in order for name.qxp (a package, compiled
    // and run in a subcontext) or name.qxe (a native module); cached per compiler.
    std::shared_ptr<name_space> import(const std::string& path, const std::string& name) override;
    // A native module when the file starts with the ELF magic, else a script.
    std::shared_ptr<name_space> source_import(const std::string& path) override;

    // The metadata header, then every top-level statement's dump.
    std::ostream& dump_ast(std::ostream& os) const;

private:
    void attach();

    // The compiler this instance folds for, if any.
    std::weak_ptr<compiler_type> folding_for;
    // The context whose evaluator this instance is.
    std::weak_ptr<context_type> evaluating_for;
};

}  // namespace qx
