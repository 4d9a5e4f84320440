// found_pass, found_entry, found_stamp: the records a fused loop's names read,
// found once for many passes, and the passes that run on them.
//
// A name the compiler fixed to a scope reads the record get_fixed gives it, and
// that stays the record it gives while the active stack's innermost scope is
// where it was and scope_changes stands: pushes and pops above leave the scopes
// below alone, and whatever else may move a record, or put another scope where
// one was, counts a change (domain.h). Whatever may run script code mid-pass (a
// miss to the general path, a statement run as usual, an interrupt handler, the
// debugger at a stop) is followed by that check again, so no record is read
// stale.
#pragma once
#include <cstddef>
#include <cstdint>

#include "quenscript/process.h"
#include "statement/compiled/body.h"
#include "statement/compiled/forms.h"
#include "statement/compiled/pass.h"
#include "statement/control/runner.h"

namespace qx::compiled {

// When records found stay the ones the names read.
struct found_stamp {
    std::uint64_t changes = 0;
    const domain_type* top = nullptr;  // nullptr: nothing found

    [[gnu::always_inline]] bool holds(runtime_type& rt) const noexcept {
        return top == &rt.scopes.fixed_scope(0) && changes == scope_changes.load(std::memory_order_relaxed);
    }
    void take(runtime_type& rt) noexcept {
        changes = scope_changes.load(std::memory_order_relaxed);
        top = &rt.scopes.fixed_scope(0);
    }
};

// The record get_fixed gives a fixed name when its first or second test finds
// it (the cached slot of the cached scope, or the name at the slot it was found
// in last); nullptr for a name it would search for, and for any other name.
const any* find_record(const name_ref& r, runtime_type& rt) noexcept;

// Whether a form's names were found: all of them; not now (a fixed name
// get_fixed would search for: found once it has read it); or never (no found
// step, the general path for good, or a name looked up by name).
enum class finding : std::uint8_t { found, not_now, never };

// The records of a form's names (found_records).
finding find_line(const line& f, runtime_type& rt, found_records& at) noexcept;
finding find_test(const test& t, runtime_type& rt, found_records& at) noexcept;

// Whether a pass of b may ever run quiet (found_pass::quiet_now): each entry
// of it may be found, as far as its forms tell when the loop is made. A loop
// of a body that may not keeps to the checked passes.
bool may_run_quiet(const body& b) noexcept;

// One entry of a body with what it reads found: a compiled line, or an if of
// one compiled line (its condition and line); anything else runs as usual,
// found again after it ran (retry) or never.
struct found_entry {
    enum class way : std::uint8_t { usual, retry, line, if_line };
    found_records line_at;
    found_records test_at;
    line::found_fn step = nullptr;
    test::found_fn check = nullptr;
    // The line step runs on (the if's one line), and the if's condition: at
    // hand, so that a quiet pass reads nothing of the body's entries.
    const line* form = nullptr;
    const test* cond = nullptr;
    way is = way::usual;
};

// What run_entry does, on found records: true when the entry was done so, and
// nothing else ran; false when it ran as usual (which may have run anything).
// Checked: an interrupt or the step hook sends the entry the usual way; a
// quiet pass (found_pass::quiet_now) tested both at its start instead.
template <bool Checked>
[[gnu::always_inline]] inline bool run_found(const body::entry& e, const found_entry& fe, runtime_type& inst) {
    if (fe.is <= found_entry::way::retry || (Checked && events_pending())) [[unlikely]] {
        run_entry(e, inst);
        return false;
    }
    try {
        if (fe.is == found_entry::way::line) [[likely]] {
            if (fe.step(*e.form, fe.line_at)) [[likely]]
                return true;
            (*e.form)(inst);
            return false;
        }
        // What run_if does.
        const int go = fe.check(*e.cond, fe.test_at);
        if (go == 0) return true;
        if (go < 0) [[unlikely]] {
            run_if(e, inst);
            return false;
        }
        const body::entry& one = *e.single;
        if (Checked && events_pending()) [[unlikely]] {
            run_entry(one, inst);
            return false;
        }
        try {
            if (fe.step(*one.form, fe.line_at)) [[likely]]
                return true;
            (*one.form)(inst);
        } catch (const std::exception& ex) {
            one.src->rethrow_positioned(ex);
        }
        return false;
    } catch (const std::exception& ex) {
        e.src->rethrow_positioned(ex);
    }
}

// quick_found of an entry that is a found line.
[[gnu::always_inline]] inline bool quick_line(const body::entry& e, const found_entry& fe) {
    try {
        return fe.step(*fe.form, fe.line_at);
    } catch (const std::exception& ex) {
        e.src->rethrow_positioned(ex);
    }
}

// run_found's cases that end on the records found (what a quiet pass meets
// pass after pass): true when the entry was done so; false, having changed
// nothing, for run_found to take it from the start. Errors are positioned as
// run_found positions them.
[[gnu::always_inline]] inline bool quick_found(const body::entry& e, const found_entry& fe) {
    if (fe.is == found_entry::way::line) [[likely]]
        return quick_line(e, fe);
    try {
        const int go = fe.check(*fe.cond, fe.test_at);
        if (go <= 0) return go == 0;
        try {
            return fe.step(*fe.form, fe.line_at);
        } catch (const std::exception& ex) {
            e.single->src->rethrow_positioned(ex);
        }
    } catch (const std::exception& ex) {
        e.src->rethrow_positioned(ex);
    }
}

// A fused loop's records: its condition's, its step's and its body's entries'.
class found_pass {
public:
    static constexpr std::size_t max_entries = 8;

    found_records cond;
    found_records step;

    // True while the records found are the ones the names read.
    [[gnu::always_inline]] bool holds(runtime_type& rt) const noexcept { return stamp.holds(rt); }
    // holds(), remembered: a pass that then runs nothing as usual leaves the
    // next one quiet.
    [[gnu::always_inline]] bool check(runtime_type& rt) noexcept {
        const bool on = stamp.holds(rt);
        quiet = on && any_found;
        return on;
    }
    // True when the records held at the last check, nothing has run as usual
    // since (only found steps, which bind no name and run no script code), and
    // no interrupt waits nor is the step hook armed: the pass may run without
    // checking them, or testing either again before each entry. Whatever runs
    // as usual in it makes the rest of the pass checked.
    [[gnu::always_inline]] bool quiet_now() const noexcept { return quiet && !events_pending(); }
    // Whether nothing has run as usual since the last check (quiet_now
    // without the events).
    [[gnu::always_inline]] bool still_quiet() const noexcept { return quiet; }
    // A pass ran as usual, outside run and run_quiet.
    void ran_as_usual() noexcept { quiet = false; }
    // True unless something run as usual in this pass may have moved them.
    [[gnu::always_inline]] bool live() const noexcept { return stamp.top != nullptr; }

    // Whether find may try again.
    [[gnu::always_inline]] bool may_find() const noexcept { return finds_left != 0; }
    // Finds the records of t, s (when given) and b's entries, and takes the
    // stamp: false, holding nothing, when t's or s's are not all found or the
    // body is too long. At most a few times per run.
    bool find(const test& t, const line* s, const body& b, runtime_type& rt);

    // One pass of b on the records found: run_pass_inline's answer. An entry
    // that ran as usual is followed by the check: should it fail, the rest of
    // the pass runs as usual and live() is false. A body with nothing found
    // runs as usual, checked once at its end.
    [[gnu::always_inline]] bool run(const body& b, runtime_type& inst) {
        if (!any_found) [[unlikely]] {
            const bool on = run_pass_inline(b, inst);
            if (!stamp.holds(inst)) stamp.top = nullptr;
            return on;
        }
        return run_from<true>(b.list().data(), b.list().data() + b.list().size(), entries, inst);
    }
    // The same for a pass that quiet_now() allows.
    [[gnu::always_inline]] bool run_quiet(const body& b, runtime_type& inst) {
        const body::entry* e = b.list().data();
        if (one_line) [[likely]] {
            if (entries[0].step(*e->form, entries[0].line_at)) [[likely]]
                return true;
            return line_missed(e, inst);
        }
        if (two_lines) [[likely]] {
            // Two found lines, one after the other.
            if (!quick_line(e[0], entries[0])) [[unlikely]]
                return quick_missed(e, e + 2, inst);
            if (!quick_line(e[1], entries[1])) [[unlikely]]
                return quick_missed(e + 1, e + 2, inst);
            return true;
        }
        if (all_found) [[likely]] {
            // Each entry a found line or an if of one: no entry runs as usual
            // unless its records turn it away.
            const found_entry* fe = entries;
            const found_entry* const last = entries + count;
            do {
                if (!quick_found(*e, *fe)) [[unlikely]]
                    return quick_missed(e, e + (last - fe), inst);
                ++e;
                ++fe;
            } while (fe != last);
            return true;
        }
        return run_from<false>(e, e + b.list().size(), entries, inst);
    }

private:
    // The entries from e on; Checked as run_found has it. After an entry that
    // ran as usual, the rest of the pass is checked.
    template <bool Checked>
    [[gnu::always_inline]] bool run_from(const body::entry* e, const body::entry* end, found_entry* fe,
                                         runtime_type& inst) {
        for (; e != end; ++e, ++fe) {
            if (run_found<Checked>(*e, *fe, inst)) [[likely]]
                continue;
            quiet = false;
            if constexpr (!Checked) {
                return checked_after(e, end, fe, inst);
            } else {
                if (fe->is == found_entry::way::usual && stamp.holds(inst)) {
                    // Nothing to find again.
                } else if (!after_usual(*e, *fe, inst)) {
                    return run_rest(e, end, inst);
                }
                if (inst.return_flag || inst.break_flag || inst.continue_flag) [[unlikely]]
                    return qx_impl::settle_pass(inst);
            }
        }
        return true;
    }
    // A quiet pass after its entry e ran as usual: what a checked one does then,
    // and the rest of the pass checked.
    [[gnu::noinline]] bool checked_after(const body::entry* e, const body::entry* end, found_entry* fe,
                                         runtime_type& inst);
    // A quiet pass of one line whose found step missed: the line as usual.
    [[gnu::noinline]] bool line_missed(const body::entry* e, runtime_type& inst);
    // A quiet pass whose entry e quick_found turned away: the rest of the pass
    // from e as run_from runs it.
    [[gnu::noinline]] bool quick_missed(const body::entry* e, const body::entry* end, runtime_type& inst);
    // Whether the body is one found line, or all of its entries found lines
    // or ifs of one, after its entries were found.
    void take_shape() noexcept {
        one_line = count == 1 && entries[0].is == found_entry::way::line;
        two_lines = count == 2 && entries[0].is == found_entry::way::line && entries[1].is == found_entry::way::line;
        all_found = count != 0;
        for (std::uint8_t k = 0; k < count; ++k) all_found &= entries[k].is >= found_entry::way::line;
    }
    // After an entry ran as usual: whether the records still hold, its own
    // found again then (its names may be found now).
    [[gnu::noinline]] bool after_usual(const body::entry& e, found_entry& fe, runtime_type& rt);
    // The rest of a pass as usual, after the entry e ran; live() false.
    [[gnu::noinline]] bool run_rest(const body::entry* e, const body::entry* end, runtime_type& inst);
    void find_entry(const body::entry& e, found_entry& fe, runtime_type& rt);

    found_stamp stamp;
    std::uint8_t finds_left = 16;
    // Some entry is found, or may be found later.
    bool any_found = false;
    // See quiet_now().
    bool quiet = false;
    // The body is one compiled line, found.
    bool one_line = false;
    // Each entry is found: a line, or an if of one line.
    bool all_found = false;
    // The body is two compiled lines, found.
    bool two_lines = false;
    // The body's entries, once found.
    std::uint8_t count = 0;
    found_entry entries[max_entries];
};

}  // namespace qx::compiled
