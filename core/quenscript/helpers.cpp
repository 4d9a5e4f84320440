#include "quenscript/helpers.h"

#include <ostream>
#include <utility>

#include "quenscript/errors.h"
#include "quenscript/stack_guard.h"

namespace qx {

void copy_duplicate(any& h) {
    if (h.content->protect_level > 2) throw qv::error("E000L");
    qx_impl::check_stack();  // nested containers copy recursively
    any::baseHolder* fresh = h.content->data->duplicate();
    any other(any::new_record(fresh, 0));
    std::swap(h.content, other.content);
    try {
        fresh->detach();
    } catch (...) {
        // Give h its value back and drop the partial copy here, one level at a
        // time: a copy stopped deep down ("Stack overflow.") must not leave a
        // chain of copies as deep as the stack for one release to unwind.
        std::swap(h.content, other.content);
        throw;
    }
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
