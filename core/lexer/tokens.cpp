#include "lexer/tokens.h"

namespace qx {

object_registry<token_base, flat_hash_set<token_base*>> token_base::gc;

void* token_base::operator new(std::size_t size) { return gc.allocate(size); }

void token_base::operator delete(void* p) noexcept { gc.deallocate(p); }

void token_base::release_values() noexcept {
    gc.release_each([](token_base* t) { t->release(); });
}

// Token destructors only free nodes, lists and strings; no token owns another.
void token_base::destroy_all() noexcept { gc.destroy_all(); }

void token_id::release() noexcept { id.scope = 0; }

}  // namespace qx
