// Putting a context together: compiler, grammar, instance. The library's names
// come on top of this (type_ext/create_context.h).
#pragma once
#include <cstddef>
#include <deque>
#include <memory>

#include "quenscript/any.h"

namespace qx {

class context_type;

// A new program: its own compiler with the grammar rules, its own instance, and
// args as a constant array of command-line arguments.
std::shared_ptr<context_type> assemble_context(const std::deque<qx_impl::any>& args);

// A package or imported script: the parent's compiler, grammar and arguments, an
// instance of its own bound to the parent instance's external scope-stack field.
std::shared_ptr<context_type> assemble_subcontext(const std::shared_ptr<context_type>& parent);

// How many contexts made by the two above, on any thread, still hold their
// programs: neither released (instance/gc.h) nor destroyed. A context holds
// itself through its compiler and instance until it is released, so a host that
// drops one instead grows with every run. (A released context's own object may
// stay a while, named by a value or a cache; its program has gone.)
std::size_t unreleased_contexts() noexcept;
// Called by the release of ctx's program.
void released_context(const context_type* ctx) noexcept;

// A partly built context holds itself through its compiler and instance: unless
// dismissed, the guard releases it.
class assembly_guard {
public:
    explicit assembly_guard(std::shared_ptr<context_type>& c) noexcept : ctx(c) {}
    assembly_guard(const assembly_guard&) = delete;
    assembly_guard& operator=(const assembly_guard&) = delete;
    ~assembly_guard();
    void dismiss() noexcept { done = true; }

private:
    std::shared_ptr<context_type>& ctx;
    bool done = false;
};

}  // namespace qx
