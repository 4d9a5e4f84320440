#include "quenscript/any.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "quenscript/errors.h"

namespace qx_impl {

constinit any::record_pool any::allocator{};

namespace {
// The thread that runs static initialisation is the one that may use the pools;
// marked before any other initialiser of the core makes a value.
__attribute__((init_priority(120))) pool_thread_marker pool_thread_marker_object;
}  // namespace

void any::destroy(proxy* p) noexcept {
    if (p->data) p->data->kill();
    allocator.give(p);
}

std::string cxx_demangle(const char* name) {
    int status = 0;
    // A null buffer lets the demangler size it, so long names come back whole.
    std::unique_ptr<char, decltype(&std::free)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                    &std::free);
    if (status != 0 || !out) return name;
    return out.get();
}

void throw_no_extension(const char* type_name) {
    throw qx::runtime_error("Target type \"" + cxx_demangle(type_name) + "\" doesn't have extension field.");
}

}  // namespace qx_impl
