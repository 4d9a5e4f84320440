#include "quenscript/helpers.h"

#include <ostream>
#include <utility>

#include "quenscript/errors.h"
#include "quenscript/stack_guard.h"

namespace qx {

void copy_duplicate(any& h) {
    if (h.content->protect_level > 2) throw qv::error("E000L");
    qx_impl::nest_guard guard;  // nested containers copy recursively
    any::baseHolder* fresh = h.content->data->duplicate();
    any other(any::new_record(fresh, 0));
    std::swap(h.content, other.content);
    // If detach fails, h gets its value back and the partial copy is dropped
    // here, one level at a time: a copy stopped deep down ("Stack overflow.")
    // must not leave a chain of copies as deep as the stack for one release.
    struct restore_on_failure {
        any& h;
        any& other;
        bool done = false;
        ~restore_on_failure() {
            if (!done) std::swap(h.content, other.content);
        }
    } undo{h, other};
    fresh->detach();
    undo.done = true;
}

numeric to_integer(const any& v) {
    if (!v.content) return numeric(0);
    return numeric(v.content->data->to_integer());
}

std::string to_string(const any& v) { return v.to_string(); }

std::string type(const any& v) { return qx_impl::cxx_demangle(v.type_name()); }

}  // namespace qx

namespace qx_impl {
std::ostream& operator<<(std::ostream& os, const any& v) { return os << v.to_string(); }
}  // namespace qx_impl
