// The stream side of encode_stream and decode_stream, apart from the codecs.
#pragma once
#include <istream>
#include <ostream>
#include <string>

namespace codec {

// Everything the stream still delivers. Stops at end of file, and at the
// first read that delivers nothing (a stream already failed, or whose device
// failed), so it never loops on a stream that will not reach its end.
std::string read_all(std::istream& in);

// Writes the bytes with one unformatted write; false when the stream then
// reports a failure (the bytes did not all arrive).
bool write_all(std::ostream& out, const std::string& bytes);

}  // namespace codec
