// How the lines of a member function's body read a bare name: as the member of
// this when the struct's body had declared the name by the time they compiled,
// unless the function declared it itself. The debugger reads an expression
// typed at a stop in such a body the same way.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "statement/statement.h"

namespace qx {

class domain_manager;

struct member_view {
    // Names the struct's body declared up to the member function's definition.
    std::vector<std::string> members;
    // Names bound in the scopes of the call in progress, which its own lines
    // had declared where they stand: they hide members of the same name.
    std::vector<std::string> bound;
};

// The view at a stop at stmt, a statement of program (searched through every
// body in it), when stmt stands in the body of a member function itself (not
// in a function or struct defined there); std::nullopt otherwise. scopes and
// the current process's frames give the call in progress.
std::optional<member_view> member_view_at(const statement_list& program, const statement_base* stmt,
                                          domain_manager& scopes);

}  // namespace qx
