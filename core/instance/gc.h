// Garbage collection of parse objects, and the end of a program.
#pragma once
#include <memory>

namespace qx {

class context_type;

// Frees every token, generator and statement of the process, running their
// destructors in a safe order. No compiled code may run afterwards.
void collect_garbage();

// Ends a program: clears the process's call stacks, cuts the cycles between the
// context, its compiler and its instance (emptying the instance's scopes),
// resets ctx, then collects as above. A null ctx only clears the call stacks first.
void collect_garbage(std::shared_ptr<context_type>& ctx);

// The teardown of a context alone: its scopes are emptied and the links that
// tie it to its compiler and instance are cut; ctx is reset. The compiler's name
// sets, caches, evaluator and link are touched only when the compiler belongs to ctx.
void release_context(std::shared_ptr<context_type>& ctx) noexcept;

}  // namespace qx
