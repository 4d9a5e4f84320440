// The breakpoint list and the stepping state that next, step and continue set
// and the stepping hooks read.
#pragma once
#include <cstdint>
#include <forward_list>
#include <string>
#include <variant>
#include <vector>

#include "quenscript/any.h"
#include "quenscript/hash_map.h"

namespace qx_dbg {

// A script function value (shared) and its text in the list, made while its
// defining statement exists: the list outlives the run that freed it.
struct function_breakpoint {
    qx_impl::any value;
    std::string text;
};

// A line of the debugged file, a function name waiting for its definition, or a
// script function.
using variant_impl = std::variant<unsigned long long, std::string, function_breakpoint>;

class breakpoint_recorder {
public:
    struct breakpoint {
        std::uint64_t id;
        variant_impl value;
    };

    // One name may wait for several breakpoints; each activates on its own.
    struct name_entry {
        std::uint64_t id;
        bool pending;
    };

    std::uint64_t add_line(unsigned long long line);
    std::uint64_t add_pending(const std::string& name);
    // Sets the breakpoint flag of the script function in value (a bound method
    // counts as its function). Throws qx::runtime_error for anything else.
    std::uint64_t add_func(qx_impl::any value);
    // Does nothing for an id that is not listed.
    void remove(std::uint64_t id);
    void list() const;

    // The hooks' quick test: no line breakpoint is listed.
    bool has_lines() const noexcept { return line_count_ != 0; }
    // The newest line breakpoint on line, or null.
    const breakpoint* find_line(unsigned long long line) const noexcept;

    // A function defined under a name that a pending breakpoint waits for.
    void activate(breakpoint& b, const qx_impl::any& func);
    // After a run: named breakpoints wait for their function again.
    void make_names_pending();

    // For the stepping hooks: the breakpoints, newest first, and the names.
    const std::forward_list<breakpoint>& all() const noexcept { return list_; }
    qx::flat_hash_map<std::string, std::vector<name_entry>>& names() noexcept { return names_; }
    breakpoint* find(std::uint64_t id) noexcept;

    static std::uint64_t m_id;

private:
    std::forward_list<breakpoint> list_;
    qx::flat_hash_map<std::string, std::vector<name_entry>> names_;
    std::size_t line_count_ = 0;
};

extern breakpoint_recorder breakpoints;

// Stepping state: stop at the next eligible statement; the next stop may be at
// any depth; the call depth at the last stop or hit.
extern bool exec_by_step;
extern bool step_into_function;
extern std::uint64_t current_level;

// Clears the stepping state and makes named breakpoints pending again; after
// every run and after an interrupt at the top-level prompt.
void reset_status();

// Arms the core's step hook exactly while a stop may come: a line breakpoint is
// listed or the program runs by steps. Called after every change of either.
void rearm() noexcept;

}  // namespace qx_dbg
