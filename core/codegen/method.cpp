#include "codegen/method.h"

#include "quenscript/cycles.h"

namespace qx {

flat_hash_set<method_base*> method_base::gc;

void* method_base::operator new(std::size_t size) {
    void* p = ::operator new(size);
    try {
        gc.insert(static_cast<method_base*>(p));
    } catch (...) {
        ::operator delete(p);
        throw;
    }
    return p;
}

void method_base::operator delete(void* p) noexcept {
    gc.erase(static_cast<method_base*>(p));
    ::operator delete(p);
}

void method_base::destroy_all() noexcept {
    while (!gc.empty()) {
        flat_hash_set<method_base*> batch;
        batch.swap(gc);
        for (method_base* m : batch) delete m;
    }
}

void method_base::preprocess(const context_ref&, token_lines&) {}

void method_base::postprocess(const context_ref&, domain_type&) {}

statement_base* method_end::translate_end(method_base* opener, const context_ref& ctx, token_lines& lines,
                                          token_line&) {
    return opener->translate(ctx, lines);
}

void collect_parse_objects() noexcept {
    token_base::release_values();
    statement_base::release_values();
    // Values that only hold each other go too, while their finalizers can still run.
    qx_impl::collect_cycles();
    statement_base::destroy_all();
    method_base::destroy_all();
    token_base::destroy_all();
}

}  // namespace qx
