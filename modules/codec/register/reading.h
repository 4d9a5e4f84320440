// The reads of a script's streams and files: Ctrl+C, an exit request or a wait
// that gave up on the call ends them between two blocks, and memory running out
// while one reads ends the run with a plain error instead of the allocator's.
#pragma once
#include <utility>

#include "quenscript/value.h"
#include "reading/read_guard.h"
#include "type_ext/module/module.h"

namespace cni_root_namespace {

inline void poll_stop() {
    if (call_stopped()) end_stopped_call();
}

inline constexpr codec::read_guard script_reads{poll_stop};

// read(guard), the reading part of a script function.
template <class F>
decltype(auto) guarded_read(F&& read) {
    try {
        return std::forward<F>(read)(script_reads);
    } catch (const codec::read_out_of_memory& e) {
        throw qx::runtime_error(e.what());
    }
}

}  // namespace cni_root_namespace
