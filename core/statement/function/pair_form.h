// The body of a two-parameter lambda answered straight from the two values it
// would be called with: no call frame, no scope, no copies. Made only for a body
// that reads nothing but its two parameters and number or boolean constants and
// computes with comparisons, arithmetic, "!", "&&", "||", unary minus and
// element reads of arrays: such a body runs no script code and changes nothing,
// so where it answers, the call could not have been told from it. It answers
// -1, having done nothing, wherever it is not sure of the call's answer (another
// type, an index outside an array, an answer that is not a boolean); the caller
// then makes the call, which gives the answer, or the error and its position.
// Nor is it to be used while anything could watch the call (usable()).
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "quenscript/any.h"
#include "quenscript/integer_ops.h"
#include "quenscript/process.h"
#include "quenscript/script_thread.h"
#include "quenscript/stack_guard.h"
#include "runtime/eval/in_place.h"
#include "statement/compiled/holds.h"
#include "statement/statement.h"

namespace qx {

class function;

class pair_form {
public:
    struct node;
    // The form of f, or nullptr when f is not such a lambda, or while names are
    // looked up by name or the tree walk is forced (the reference runs).
    static std::unique_ptr<pair_form> of(const function* f);
    // For tests that compare the form with the call in one process: of() makes
    // no form from now on (true), or makes them again (false).
    static void force_off(bool on) noexcept;
    pair_form(const pair_form&) = delete;
    pair_form& operator=(const pair_form&) = delete;
    ~pair_form();

    // Whether no one could tell the call missing now: settled() and no
    // interrupt waiting to be polled.
    [[gnu::always_inline]] bool usable() const noexcept { return settled() && !interrupted(); }
    // What only script code or the debugger at a stop can change: no debugger
    // hook armed, no breakpoint on the function, script code allowed on this
    // thread, and the stack far enough from its end that no comparison of a sort
    // started here would raise "Stack overflow." in a call.
    [[gnu::always_inline]] bool settled() const noexcept {
#ifdef QX_DEBUGGER_HOOKS
        if (step_hook_on() || *breakpoint_) [[unlikely]]
            return false;
#endif
        // An unknown limit counts as near: the call computes it and checks.
        const std::uintptr_t limit = qx_impl::stack_limit;
        return !qx_impl::script_barred && limit != 0 && qx_impl::stack_here() >= limit + stack_margin;
    }
    // An interrupt, raised at any time, that a call would poll.
    [[gnu::always_inline]] static bool interrupted() noexcept { return current_process->interrupt_pending(); }

    // 1 or 0: the body's answer for f(a, b); -1: make the call.
    int operator()(const qx_impl::any& a, const qx_impl::any& b) const { return run(*this, a, b); }

    // The body's shape when it is its two parameters compared by "<" or "<=",
    // either way round (x > y is y < x, as x >= y is y <= x, NaN included), so
    // that a sort can compare inline through compare<Shape>; other otherwise.
    enum class shape : std::uint8_t { other, less, less_swapped, less_equal, less_equal_swapped };
    shape form_shape() const noexcept { return shape_; }

    // What run gives for a body of shape S.
    template <shape S>
    [[gnu::always_inline]] static int compare(const qx_impl::any& a, const qx_impl::any& b) noexcept {
        if (!compiled::holds<numeric>(b) || !compiled::holds<numeric>(a)) [[unlikely]]
            return -1;
        return compare_numbers<S>(a, b);
    }
    // The same for two records known to hold numbers.
    template <shape S>
    [[gnu::always_inline]] static bool compare_numbers(const qx_impl::any& a, const qx_impl::any& b) noexcept {
        constexpr bool swapped = S == shape::less_swapped || S == shape::less_equal_swapped;
        const numeric& m = in_place::read_number(swapped ? b : a);
        const numeric& n = in_place::read_number(swapped ? a : b);
        if constexpr (S == shape::less || S == shape::less_swapped)
            return numeric_compare(m, n, std::less<>{});
        else
            return numeric_compare(m, n, std::less_equal<>{});
    }

    using run_fn = int (*)(const pair_form&, const qx_impl::any&, const qx_impl::any&);

private:
    explicit pair_form(const function* f);

    // Far more than a sort's own recursion takes below where it started.
    static constexpr std::uintptr_t stack_margin = 256 * 1024;

    // The function's breakpoint flag, which the debugger sets at a stop.
    const bool* breakpoint_;
    run_fn run = nullptr;
    shape shape_ = shape::other;
    const node* root = nullptr;
    std::vector<std::unique_ptr<node>> nodes;

    friend struct pair_form_builder;
};

}  // namespace qx
