#include "instance/fiber/machine_fiber.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QX_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_FIBER_ASAN 1
#endif
#endif

#ifdef QX_FIBER_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace qx_impl {

namespace {

// As much as a thread gets by default, so a script recurses as deep inside a fiber
// as outside; pages are only committed once touched.
constexpr std::size_t usable_bytes = 8u << 20;

std::size_t page_size() noexcept {
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

#ifdef QX_FIBER_ASAN
void before_switch(void** fake, const void* bottom, std::size_t size) noexcept {
    __sanitizer_start_switch_fiber(fake, bottom, size);
}
void after_switch(void* fake, const void** bottom, std::size_t* size) noexcept {
    __sanitizer_finish_switch_fiber(fake, bottom, size);
}
#else
void before_switch(void**, const void*, std::size_t) noexcept {}
void after_switch(void*, const void**, std::size_t*) noexcept {}
#endif

// Saves the current context in save and continues to; returns when something
// continues save. This is swapcontext made of getcontext and setcontext: the
// sanitizer's swapcontext hook reports itself on stderr at the first switch and
// wipes the target stack's shadow at each one, which the annotations make
// unnecessary. Never inlined, and setcontext is no tail call: this frame must
// stay where getcontext saw it.
__attribute__((noinline)) void transfer(ucontext_t& save, const ucontext_t& to) noexcept {
    volatile bool back = false;
    getcontext(&save);
    asm volatile("" ::: "memory");
    if (back) return;
    back = true;
    setcontext(&to);
    std::abort();
}

}  // namespace

const std::size_t machine_fiber::stack_size = usable_bytes;

machine_fiber::~machine_fiber() {
    if (!base) return;
#ifdef QX_FIBER_ASAN
    // Frames that never returned leave poisoned shadow behind.
    ASAN_UNPOISON_MEMORY_REGION(base, mapped);
#endif
    munmap(base, mapped);
}

void machine_fiber::trampoline(unsigned hi, unsigned lo) {
    auto* m = reinterpret_cast<machine_fiber*>((static_cast<std::uintptr_t>(hi) << 32) | lo);
    m->entry_fn(m->entry_arg);
    std::abort();  // the entry leaves through finish
}

char* machine_fiber::low() const noexcept { return static_cast<char*>(base) + page_size(); }

bool machine_fiber::make(void (*entry)(void*), void* arg) noexcept {
    const std::size_t guard = page_size();
    const std::size_t total = guard + usable_bytes;
    void* p = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                   -1, 0);
    if (p == MAP_FAILED) return false;
    // The lowest page stays inaccessible: running off the stack faults instead of
    // writing over whatever lies below.
    if (mprotect(p, guard, PROT_NONE) != 0 || getcontext(&self) != 0) {
        munmap(p, total);
        return false;
    }
    base = p;
    mapped = total;
    self.uc_stack.ss_sp = low();
    self.uc_stack.ss_size = usable_bytes;
    self.uc_link = nullptr;
    entry_fn = entry;
    entry_arg = arg;
    // makecontext passes int arguments only: this goes in two halves.
    const auto bits = reinterpret_cast<std::uintptr_t>(this);
    makecontext(&self, reinterpret_cast<void (*)()>(&trampoline), 2, static_cast<unsigned>(bits >> 32),
                static_cast<unsigned>(bits & 0xffffffffu));
    return true;
}

void machine_fiber::switch_in() noexcept {
    void* fake = nullptr;
    before_switch(&fake, low(), usable_bytes);
    transfer(caller, self);
    after_switch(fake, nullptr, nullptr);
}

void machine_fiber::switch_out() noexcept {
    void* fake = nullptr;
    before_switch(&fake, caller_bottom, caller_size);
    transfer(self, caller);
    // Whoever resumed this time may be another context than last time.
    after_switch(fake, &caller_bottom, &caller_size);
}

void machine_fiber::started() noexcept { after_switch(nullptr, &caller_bottom, &caller_size); }

void machine_fiber::finish() noexcept {
    before_switch(nullptr, caller_bottom, caller_size);
    setcontext(&caller);
    std::abort();
}

}  // namespace qx_impl
