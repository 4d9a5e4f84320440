// Members of character buffers. The two views share the buffer's ownership, so
// a view stays usable after the buffer value itself is gone.
#include "type_ext/registry.h"
#include "type_ext/stream/streams.h"

namespace qx_impl::charbuff_qx_ext {

void init() {
    add(charbuff_ext, "get_istream",
        qx::make_cni([](charbuff_ptr& buf) { return istream_ptr(buf, static_cast<std::istream*>(buf.get())); }, false));
    add(charbuff_ext, "get_ostream",
        qx::make_cni([](charbuff_ptr& buf) { return ostream_ptr(buf, static_cast<std::ostream*>(buf.get())); }, false));
    add(charbuff_ext, "get_string", qx::make_cni([](charbuff_ptr& buf) { return buf->str(); }, false));
}

}  // namespace qx_impl::charbuff_qx_ext
