/*
 * Routes generator allocation through one registry, gives the compile-time hooks empty defaults
 * and tears down all parse objects together. A generator without compile-time work overrides
 * neither hook.
 */
#include "codegen/method.h"

#include "quenscript/cycles.h"

namespace qx {

object_registry<method_base, flat_hash_set<method_base*>> method_base::gc;

void* method_base::operator new(std::size_t size) { return gc.allocate(size); }

void method_base::operator delete(void* p) noexcept { gc.deallocate(p); }

void method_base::destroy_all() noexcept { gc.destroy_all(); }

void method_base::preprocess(const context_ref&, token_lines&) {}

void method_base::postprocess(const context_ref&, domain_type&) {}

// The end line parameter is ignored here; the opener alone decides the statement.
statement_base* method_end::translate_end(method_base* opener, const context_ref& ctx, token_lines& lines,
                                          token_line&) {
    return opener->translate(ctx, lines);
}

// Pointers to tokens, generators or statements kept elsewhere dangle after this call.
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
