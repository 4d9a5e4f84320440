// Sizing of the large strings the codecs fill. Fresh pages are what a large
// result costs most (each first touch is a fault, and on a virtual machine an
// expensive one): a large buffer asks for transparent huge pages before it is
// first touched, so it takes a fault per 2 MiB rather than per 4 KiB.
#pragma once
#include <cstddef>
#include <string>

namespace codec {

// s.resize(n), keeping room for at least capacity bytes; when s must grow to a
// large size, huge pages are asked for its new block before it is touched.
void resize_large(std::string& s, std::size_t n, std::size_t capacity = 0);

}  // namespace codec
