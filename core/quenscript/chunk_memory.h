// Memory for the value pools' chunks. A chunk is touched block by block as
// values are made, and on ordinary pages every 4 KiB of it costs a fault: an
// array of a hundred thousand fresh values spent most of its time there. Chunks
// past a small size are cut from spans mapped as huge pages where the system
// offers them, so that a span costs one fault.
#pragma once
#include <cstddef>

namespace qx_impl::platform {

// The size of a span (a huge page), the largest chunk cut from one.
inline constexpr std::size_t huge_chunk_bytes = std::size_t{1} << 21;
// Smaller chunks stay ordinary memory: a small script never maps a span.
inline constexpr std::size_t least_spanned_chunk = std::size_t{1} << 16;
// Chunks cut from a span start at multiples of this.
inline constexpr std::size_t chunk_alignment = 64;

// bytes of memory for a chunk, aligned to chunk_alignment, cut from the
// current span (a new one when the rest of it is too small), never given
// back; nullptr for a size outside [least_spanned_chunk, huge_chunk_bytes] or
// when no span can be mapped (the caller takes ordinary memory then). Safe
// from any thread.
void* take_chunk_memory(std::size_t bytes) noexcept;

}  // namespace qx_impl::platform
