// The stream values that the library, the debugger and the modules exchange.
// A stream value shares ownership of its stream; the standard streams are
// wrapped without ownership.
#pragma once
#include <iostream>
#include <memory>
#include <sstream>

namespace qx_impl {

using istream_ptr = std::shared_ptr<std::istream>;
using ostream_ptr = std::shared_ptr<std::ostream>;
using charbuff_ptr = std::shared_ptr<std::stringstream>;

// A stream value that never destroys the stream it points to.
template <class S>
std::shared_ptr<S> unowned_stream(S& stream) {
    return std::shared_ptr<S>(&stream, [](S*) {});
}

}  // namespace qx_impl
