// Evaluating one expression text in a program's current scopes.
#pragma once
#include <memory>
#include <string>

#include "quenscript/any.h"

namespace qx {

class context_type;
class statement_base;

// stopped: the statement the program stands at, when it is stopped; in a
// member function's body the text then reads bare names as those lines do.
qx_impl::any eval(const std::shared_ptr<context_type>& ctx, const std::string& text,
                  const statement_base* stopped = nullptr);

}  // namespace qx
