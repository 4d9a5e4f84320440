/*
 * Defines the process-wide emitter and raises the library's error: handlers of "throw_ex" run
 * before the throw, so an exception from one replaces the error.
 */
#include "rpp/error.h"

#include "rpp/event.h"

namespace rpp {

namespace event {
rpp_impl::event_emitter_fast_impl::event_emitter core_event;
}

namespace rpp_impl_detail {
void mismatched_handler() { throw_ex<runtime_error>("Invalid call to event handler: mismatched argument list"); }
}  // namespace rpp_impl_detail

template <>
void throw_ex<runtime_error>(const std::string& message) {
    runtime_error error(message);
    event::core_event.emit("throw_ex", error);
    throw error;
}

}  // namespace rpp
