#include "statement/statement.h"

#include <ostream>

#include "runtime/context.h"

namespace qx {

object_registry<statement_base, flat_hash_set<statement_base*>> statement_base::gc;

void* statement_base::operator new(std::size_t size) { return gc.allocate(size); }

void statement_base::operator delete(void* p) noexcept { gc.deallocate(p); }

void statement_base::release_values() noexcept {
    gc.release_each([](statement_base* s) { s->release(); });
}

// A destructor may drop the last share of a context whose scopes still hold
// values: their release can run script code that makes new statements.
void statement_base::destroy_all() noexcept { gc.destroy_all(); }

void statement_base::dump(std::ostream& os) const { os << "<statement>\n"; }

namespace {
const std::string empty_text;
}

const std::string& statement_base::get_file_path() const noexcept { return file_name_of(context.get()); }

const std::string& statement_base::get_package_name() const noexcept {
    return context ? context->package_name : empty_text;
}

const std::string& statement_base::get_raw_code() const noexcept { return source_line_of(context.get(), line_num); }

void statement_base::rethrow_positioned(const std::exception& e) const {
    qx::rethrow_positioned(e, line_num, get_file_path(), get_raw_code());
}

void binding_walk::runs(const statement_list& body) {
    for (const statement_base* s : body) {
        if (!s) continue;
        visits(*s);
        s->bindings(*this);
    }
}

}  // namespace qx
