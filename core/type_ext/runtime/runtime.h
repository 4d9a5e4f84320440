// The functions of the runtime namespace and of context values, each defined in
// the file of its role; runtime.cpp registers them.
#pragma once
#include <memory>
#include <string>

#include "lexer/tokens.h"
#include "quenscript/errors.h"
#include "quenscript/value.h"

namespace qx {
class context_type;
}

namespace qx_impl::runtime_qx_ext {

using context_ptr = std::shared_ptr<qx::context_type>;

// --- facts about the interpreter (facts.cpp) --------------------------------
std::string get_sdk_path();
std::string get_import_path();
// The banner, the version and the licence notice on the standard output.
void info();
std::string get_current_dir();

// --- the clock (clock.cpp) ---------------------------------------------------
// Milliseconds since the program started, wrapping at 2^32.
qx::numeric time();
// Sleeps for ms milliseconds (low 32 bits); a negative count returns at once,
// and so does an interrupt, which the next statement then handles.
void delay(const qx::numeric& ms);

// A new script exception carrying the text, for throw (exception.cpp).
qx::lang_error exception(const std::string& text);

// --- run-time compilation (expression.cpp) ----------------------------------
// Compiles the text as one expression with the context's compiler.
qx::expr_tree build(const context_ptr& ctx, const std::string& text);
// Evaluates the expression in the context's current scopes.
any solve(const context_ptr& ctx, const qx::expr_tree& expression);

// --- imports (imports.cpp): the namespace, or null whatever went wrong -------
any import(const context_ptr& ctx, const std::string& path, const std::string& name);
any source_import(const context_ptr& ctx, const std::string& path);

// --- functions, values and variables (values.cpp) ---------------------------
// The context's argument array itself.
any cmd_args(const context_ptr& ctx);
unsigned long long hash(const any& value);
// The declared parameters of a function, less the bound object of a method.
qx::numeric argument_count(const any& f);
void add_literal(const context_ptr& ctx, const std::string& postfix, const qx::callable& handler);
// The variable shares the value from now on.
void link_var(const context_ptr& ctx, const std::string& name, const any& value);
// The variable gets a private copy of its value.
void unlink_var(const context_ptr& ctx, const std::string& name);

// Registers wait_for, wait_until and await in the runtime namespace.
void init_async();

}  // namespace qx_impl::runtime_qx_ext
