#include "statement/statement.h"

#include <ostream>
#include <vector>

#include "instance/context.h"

namespace qx {

flat_hash_set<statement_base*> statement_base::gc;

void* statement_base::operator new(std::size_t size) {
    void* p = ::operator new(size);
    try {
        gc.insert(static_cast<statement_base*>(p));
    } catch (...) {
        ::operator delete(p);
        throw;
    }
    return p;
}

void statement_base::operator delete(void* p) noexcept {
    gc.erase(static_cast<statement_base*>(p));
    ::operator delete(p);
}

void statement_base::release_values() noexcept {
    // A released value may run script code that makes statements: walk a snapshot.
    std::vector<statement_base*> all(gc.begin(), gc.end());
    for (statement_base* s : all)
        if (gc.contains(s)) s->release();
}

void statement_base::destroy_all() noexcept {
    // A destructor may drop the last share of a context whose scopes still hold
    // values: their release can run script code that makes new statements.
    while (!gc.empty()) {
        flat_hash_set<statement_base*> batch;
        batch.swap(gc);
        for (statement_base* s : batch) delete s;
    }
}

void statement_base::dump(std::ostream& os) const { os << "<statement>\n"; }

namespace {
const std::string empty_text;
}

const std::string& statement_base::get_file_path() const noexcept {
    return context ? context->file_name : empty_text;
}

const std::string& statement_base::get_package_name() const noexcept {
    return context ? context->package_name : empty_text;
}

const std::string& statement_base::get_raw_code() const noexcept {
    // Called while an error is being positioned, so it must not fail itself.
    if (!context || line_num == 0 || line_num > context->source_lines.size()) return empty_text;
    return context->source_lines[line_num - 1];
}

void statement_base::rethrow_positioned(const std::exception& e) const {
    if (const auto* marker = dynamic_cast<const debugger_marker*>(&e)) throw *marker;
    throw exception(line_num, get_file_path(), get_raw_code(), e.what());
}

}  // namespace qx

#ifdef QX_DEBUGGER_HOOKS
// Weak, so the debugger program's own definition replaces it at link time.
__attribute__((weak)) void qx_debugger_step_callback(qx::statement_base*) {}
#endif
