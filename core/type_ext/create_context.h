// Making the context of a program, and of a package or a script imported by one.
#pragma once
#include <deque>
#include <memory>

#include "quenscript/any.h"

namespace qx {

class context_type;

// A new program: its own compiler with the grammar rules, its own instance with
// the built-in names, and args as a constant array of command-line arguments.
std::shared_ptr<context_type> create_context(const std::deque<qx_impl::any>& args);

// A package or imported script: the parent's compiler and arguments, an instance
// of its own bound to the parent instance's external scope-stack field.
std::shared_ptr<context_type> create_subcontext(const std::shared_ptr<context_type>& parent);

}  // namespace qx
