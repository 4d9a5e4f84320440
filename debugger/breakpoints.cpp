/*
 * Keeps the debugger's breakpoints in one newest-first list, with an index from function names to
 * the ids set under them, and decides when the core's step hook is armed. Adding or removing a
 * line breakpoint also changes a count, and rearm turns that count and the stepping flag into the
 * hook's state. A named breakpoint becomes a function through activate and goes back to its name
 * through reset_status.
 */
#include "breakpoints.h"

#include <algorithm>
#include <iostream>

#include "core_bridge.h"
#include "quenscript/errors.h"
#include "quenscript/value_types.h"
#include "statement/statement.h"

namespace qx_dbg {

// Ids start at 1, as each add increments first, and remove gives none back: after adding 1 and 2
// and removing 2, the next is 3.
std::uint64_t breakpoint_recorder::m_id = 0;
breakpoint_recorder breakpoints;

bool exec_by_step = false;
bool step_into_function = false;
std::uint64_t current_level = 0;

void rearm() noexcept {
    qx::step_hook_armed.store(exec_by_step || breakpoints.has_lines(), std::memory_order_relaxed);
}

std::uint64_t breakpoint_recorder::add_line(unsigned long long line) {
    list_.push_front({++m_id, line});
    ++line_count_;
    rearm();
    return m_id;
}

std::uint64_t breakpoint_recorder::add_pending(const std::string& name) {
    list_.push_front({++m_id, name});
    // The same id goes into both containers; remove and make_names_pending match the two by it.
    names_[name].push_back({m_id, true});
    return m_id;
}

std::uint64_t breakpoint_recorder::add_func(qx_impl::any value) {
    if (value.is<qx::object_method>()) value = value.const_val<qx::object_method>().method;
    if (!value.is<qx::callable>()) throw qx::runtime_error("Debugger just can break at specific line or function.");
    // Flagging comes first, so a native function is refused before an id is used or an entry
    // listed.
    if (!core::set_function_breakpoint(value.const_val<qx::callable>(), true))
        throw qx::runtime_error("Debugger can not break at CNI function.");
    std::string text = core::function_breakpoint_text(value);
    list_.push_front({++m_id, function_breakpoint{std::move(value), std::move(text)}});
    return m_id;
}

breakpoint_recorder::breakpoint* breakpoint_recorder::find(std::uint64_t id) noexcept {
    for (breakpoint& b : list_)
        if (b.id == id) return &b;
    return nullptr;
}

const breakpoint_recorder::breakpoint* breakpoint_recorder::find_line(unsigned long long line) const noexcept {
    for (const breakpoint& b : list_)
        if (const auto* l = std::get_if<unsigned long long>(&b.value); l && *l == line) return &b;
    return nullptr;
}

void breakpoint_recorder::remove(std::uint64_t id) {
    list_.remove_if([this, id](const breakpoint& b) {
        if (b.id != id) return false;
        // has_lines reads only this count, so it must fall with each line entry that leaves the
        // list.
        if (std::holds_alternative<unsigned long long>(b.value)) --line_count_;
        if (const auto* func = std::get_if<function_breakpoint>(&b.value))
            core::set_function_breakpoint(func->value.const_val<qx::callable>(), false);
        return true;
    });
    rearm();
    for (auto it = names_.begin(); it != names_.end(); ++it) {
        auto& entries = it->second;
        auto hit = std::find_if(entries.begin(), entries.end(), [id](const name_entry& e) { return e.id == id; });
        if (hit == entries.end()) continue;
        entries.erase(hit);
        // Erasing invalidates the iterator and entries, so the loop must end here; an id sits
        // under one name at most.
        if (entries.empty()) names_.erase(it);
        return;
    }
}

void breakpoint_recorder::list() const {
    std::cout << "ID\tBreakpoint\n\n";
    for (const breakpoint& b : list_) {
        std::cout << b.id << '\t';
        if (const auto* line = std::get_if<unsigned long long>(&b.value))
            std::cout << "line " << *line;
        else if (const auto* name = std::get_if<std::string>(&b.value))
            std::cout << '"' << *name << "\"(pending)";
        else
            std::cout << std::get<function_breakpoint>(b.value).text;
        std::cout << '\n';
    }
    std::cout.flush();
}

void breakpoint_recorder::activate(breakpoint& b, const qx_impl::any& func) {
    // This overwrites the name in the entry, but it survives as a key of names_, from which
    // make_names_pending restores it.
    b.value = function_breakpoint{func, core::function_breakpoint_text(func)};
}

void breakpoint_recorder::make_names_pending() {
    for (auto& [name, entries] : names_) {
        for (name_entry& e : entries) {
            e.pending = true;
            if (breakpoint* b = find(e.id)) b->value = name;
        }
    }
}

void reset_status() {
    exec_by_step = false;
    step_into_function = false;
    current_level = 0;
    breakpoints.make_names_pending();
    // Comes last because it reads exec_by_step; line breakpoints outlive the run and keep the hook
    // armed.
    rearm();
}

}  // namespace qx_dbg
