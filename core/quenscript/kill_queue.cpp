// The queue behind kill_nested: it keeps the release of deeply nested values
// from recursing as deep as they are. Its own file, so that the compiler cannot
// inline it into any::destroy, whose leaf path stays as lean as before.
#include <cstdint>
#include <cstdlib>

#include "quenscript/any.h"
#include "quenscript/stack_guard.h"

namespace qx_impl {

namespace {
// Nested kills deeper than this are queued. Values nested less deeply (and not
// near the end of the stack) are destroyed in the same order as ever.
constexpr std::uint32_t max_kill_depth = 64;

thread_local std::uint32_t kill_depth = 0;
// Plain pointers, not a vector: a thread-local destructor could run before the
// static objects whose values are released at exit. The block exists only while
// holders are queued.
thread_local any::baseHolder** queued = nullptr;
thread_local std::size_t queued_count = 0;
thread_local std::size_t queue_capacity = 0;
thread_local bool draining = false;

// False when the queue cannot grow (out of memory): the caller frees in place.
// This and the drain stay out of line: the common kill, neither deep nor queued,
// then needs no saved registers.
[[gnu::noinline]] bool queue_kill(any::baseHolder* h) noexcept {
    if (queued_count == queue_capacity) {
        std::size_t grown = queue_capacity ? queue_capacity * 2 : 64;
        void* block = std::realloc(queued, grown * sizeof(any::baseHolder*));
        if (!block) return false;
        queued = static_cast<any::baseHolder**>(block);
        queue_capacity = grown;
    }
    queued[queued_count++] = h;
    return true;
}

[[gnu::noinline]] void run_queued_kills() noexcept {
    if (draining) return;
    draining = true;
    // Each kill starts at depth 0 again and may queue the holders below it.
    while (queued_count != 0) queued[--queued_count]->kill();
    std::free(queued);
    queued = nullptr;
    queue_capacity = 0;
    draining = false;
}
}  // namespace

void kill_nested(any::baseHolder* h, void (*free_now)(any::baseHolder*) noexcept) noexcept {
    // The outermost kill (depth 0) always frees, so that someone drains the queue.
    if (kill_depth != 0 && (kill_depth >= max_kill_depth || stack_low()) && queue_kill(h)) return;
    ++kill_depth;
    free_now(h);
    if (--kill_depth == 0 && queued_count != 0) run_queued_kills();
}

}  // namespace qx_impl
