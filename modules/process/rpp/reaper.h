// Children that nobody will wait for any more (their process objects are gone
// while they still run) are reaped in the background, so none stays a zombie.
#pragma once
#include <sys/types.h>

namespace rpp_impl {

// Takes over pidfd (-1 for none) and reaps pid once it has ended.
void reap_later(pid_t pid, int pidfd) noexcept;

}  // namespace rpp_impl
