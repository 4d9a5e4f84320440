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

// How many contexts made by the two above exist now, on any thread. A context
// holds itself through its compiler and instance until its program is released
// (instance/gc.h): a host that drops one without that grows with every run.
std::size_t live_contexts() noexcept;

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
