// Room for a text that keeps growing by appends (s += t, name += a + b).
#pragma once
#include <cstddef>
#include <string>

namespace qx {

// The text at which a growing text takes its room in whole huge pages.
inline constexpr std::size_t long_text_room = std::size_t(1) << 18;

// When room (more than s's capacity) is long_text_room or more: s moves, as it
// is, into four times that room rounded up to whole huge pages, offered to the
// system as huge pages before the copy, so writing the fresh memory faults per
// huge page rather than per page; true then. Else false, and s is as it was.
bool grow_long_text(std::string& s, std::size_t room);

}  // namespace qx
