// Built-in methods that a member call may run without the callable's argument
// vector and function object: the native function called straight from an
// array of arguments, with the same checks, result and error routing as the
// callable it stands beside (type_ext/direct_method.h makes both).
#pragma once
#include <cstddef>
#include <string_view>
#include <typeinfo>

#include "quenscript/value.h"

namespace qx {

// args[0] is the object, args[1..n) the arguments.
using direct_method_fn = any (*)(any* args, std::size_t n);

// The same call for a condition, from a method whose result is a boolean: 0
// or 1 without a record for it; -1, the value left in other, when an error was
// routed to a handler that returned.
using direct_test_fn = int (*)(any* args, std::size_t n, any& other);

// Registered once at start-up, before any script runs; the callable's holder
// is kept alive by the table, so a holder found in a slot is never a new one
// at a freed address. test: the routine for conditions, if the method has one.
void register_direct_method(const any& method, direct_method_fn fn, direct_test_fn test = nullptr);

// The direct routine of the callable held by h, or nullptr.
direct_method_fn direct_method_of(const any::baseHolder* h) noexcept;
// Its routine for conditions, or nullptr.
direct_test_fn direct_test_of(const any::baseHolder* h) noexcept;

// Built-in global functions that a call by name may run the same way: each is
// known by the exact type of its native holder (one type per function, the
// same in every context), so a copy or a shadowing value is told apart without
// a table of values. args[0..n) are the arguments. Registered once, before the
// first script runs; at most direct_function_limit of them.
constexpr std::size_t direct_function_limit = 8;
struct direct_function {
    std::string_view name;
    const std::type_info* holder = nullptr;
    direct_method_fn fn = nullptr;
};
void register_direct_function(std::string_view name, const std::type_info& holder, direct_method_fn fn);
// The index of the function registered under name, or -1.
int direct_function_index(std::string_view name) noexcept;
const direct_function& direct_function_at(std::size_t k) noexcept;
// The direct routine of entry k when callee holds that very function, else nullptr.
direct_method_fn direct_function_of(std::size_t k, const any& callee) noexcept;

}  // namespace qx
