// The standard engine recurses once per character it consumes and offers no
// hook of its own. The subject iterator (checked_iterator.h) comes through here
// on every comparison of positions, so a match can be
// stopped cleanly, by an exception that the engine unwinds like any other, when
// the stack runs low or when it was asked to stop.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>

namespace regex_engine {

// The match needed more stack than its thread gives it.
struct stack_exhausted : std::exception {
    const char* what() const noexcept override { return "Stack overflow."; }
};

// The match was asked to stop while the engine ran.
struct interrupted : std::exception {
    const char* what() const noexcept override { return "Interrupted."; }
};

// What a match polls to learn that it should stop: a flag raised from elsewhere
// (Ctrl+C), and a question that only the calling thread can answer (whether a
// wait gave up on this call). Either may be absent.
struct stop_check {
    const std::atomic<bool>* flag = nullptr;
    bool (*asked)() noexcept = nullptr;

    constexpr stop_check() = default;
    constexpr stop_check(const std::atomic<bool>* f) noexcept : flag(f) {}  // a plain flag converts
    constexpr stop_check(const std::atomic<bool>* f, bool (*a)() noexcept) noexcept : flag(f), asked(a) {}

    bool raised() const noexcept { return (flag && flag->load(std::memory_order_relaxed)) || (asked && asked()); }
};

// A floor above every stack address: the next check takes the slow path.
inline constexpr std::uintptr_t knocked = UINTPTR_MAX;

struct step_budget {
    // What this thread's slow path compares the stack with: the floor below, or
    // knocked when a poll is due (stop_knocker.h raises it from its own thread).
    std::atomic<std::uintptr_t> check_floor{0};
    // Lowest stack address an advance may run at; 0 lets every step pass.
    std::uintptr_t floor = 0;
    stop_check stop;
    // Raised by a caller that waits for this thread's match and was asked to stop.
    const std::atomic<bool>* cancel = nullptr;
};

// One per thread: each thread that matches checks against its own floor.
inline thread_local step_budget budget;

// What every check compares the stack with first: the highest check floor of
// the matches in progress on any thread, so knocked while one of them has a
// poll due (stop_knocker.h keeps it). A plain global, where a thread-local read in a
// module costs a call on every step; a thread whose stack lies below another
// match's floor only takes the slow path more often.
extern std::atomic<std::uintptr_t> shared_floor;

// The slow path of a check: this thread's own floor decides.
[[gnu::cold]] void below_shared_floor(std::uintptr_t here);

// The stack pointer itself: __builtin_frame_address(0) would make every routine
// the check is inlined into keep a frame pointer.
[[gnu::always_inline]] inline std::uintptr_t stack_here() noexcept {
    std::uintptr_t sp;
#if defined(__x86_64__)
    asm("mov %%rsp, %0" : "=r"(sp));
#elif defined(__aarch64__)
    asm("mov %0, sp" : "=r"(sp));
#else
    sp = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
#endif
    return sp;
}

// On every comparison of positions: the engine compares at every state that
// can end a path (a character, an anchor, the end of the text), before each
// advance as the recursion deepens with what a match consumes, so nested
// repeats and alternatives that consume nothing, which can take exponential
// time, come through here too. One load and one comparison, no store.
[[gnu::always_inline]] inline void check_step() {
    const std::uintptr_t here = stack_here();
    if (here < shared_floor.load(std::memory_order_relaxed)) [[unlikely]]
        below_shared_floor(here);
}

// This thread's budget for one match: its floor and what it polls, announced to
// the stop knocker while it lasts; the thread's previous budget comes back
// afterwards.
class armed_budget {
public:
    armed_budget(std::uintptr_t floor, const stop_check& stop, const std::atomic<bool>* cancel = nullptr) noexcept;
    ~armed_budget();
    armed_budget(const armed_budget&) = delete;
    armed_budget& operator=(const armed_budget&) = delete;

private:
    std::uintptr_t saved_floor;
    stop_check saved_stop;
    const std::atomic<bool>* saved_cancel;
    std::size_t slot;
};

}  // namespace regex_engine
