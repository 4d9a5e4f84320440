// The stream side of encode_stream and decode_stream, apart from the codecs.
#pragma once
#include <istream>
#include <ostream>
#include <string>

#include "reading/read_guard.h"

namespace codec {

// Everything the stream still delivers. Stops at end of file, and at the
// first read that delivers nothing (a stream already failed, or whose device
// failed), so it never loops on a stream that will not reach its end. A stream
// that never ends is ended by the guard's poll, or by read_out_of_memory once
// memory (or the guard's limit) runs out.
std::string read_all(std::istream& in, const read_guard& guard = {});

// Writes the bytes with one unformatted write; false when the stream then
// reports a failure (the bytes did not all arrive).
bool write_all(std::ostream& out, const std::string& bytes);

}  // namespace codec
