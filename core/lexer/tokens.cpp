#include "lexer/tokens.h"

#include <vector>

namespace qx {

flat_hash_set<token_base*> token_base::gc;

void* token_base::operator new(std::size_t size) {
    void* p = ::operator new(size);
    try {
        gc.insert(static_cast<token_base*>(p));
    } catch (...) {
        ::operator delete(p);
        throw;
    }
    return p;
}

void token_base::operator delete(void* p) noexcept {
    gc.erase(static_cast<token_base*>(p));
    ::operator delete(p);
}

void token_base::release_values() noexcept {
    // A released value may run script code that makes tokens: walk a snapshot.
    std::vector<token_base*> all(gc.begin(), gc.end());
    for (token_base* t : all)
        if (gc.contains(t)) t->release();
}

void token_base::destroy_all() noexcept {
    // Destructors only free nodes, lists and strings; no token owns another.
    while (!gc.empty()) {
        flat_hash_set<token_base*> batch;
        batch.swap(gc);
        for (token_base* t : batch) delete t;
    }
}

void token_id::release() noexcept { id.scope = 0; }

}  // namespace qx
