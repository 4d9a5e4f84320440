// Which threads may run what. The waits start worker threads; everything the
// interpreting thread owns (scopes, the compiler, fibers, shared streams) stays
// with it.
#pragma once
#include <atomic>

namespace qx_impl {

// Set on every thread that an asynchronous wait starts.
inline thread_local bool on_worker = false;

// Set on a worker whose native call overlaps the interpreting thread (await
// inside a fiber). Script values, scopes and caches are used without locks, so a
// script function the native call reaches (a callback, a special member, a
// finalizer) must not run there.
inline thread_local bool script_barred = false;

// On a worker: raised when whoever waits for it gives up (the run ends or the
// waiting fiber is dropped). A native call that sleeps ends its sleep early.
inline thread_local const std::atomic<bool>* worker_stop = nullptr;

inline bool worker_stop_requested() noexcept {
    return worker_stop && worker_stop->load(std::memory_order_acquire);
}

}  // namespace qx_impl
