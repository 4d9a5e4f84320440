// The two value types of the module: builders and started processes.
#pragma once
#include <cstdint>
#include <memory>

#include "quenscript/value.h"
#include "rpp/process.h"
#include "rpp/startup.h"
#include "runtime/name_space.h"

namespace process_module {

// Members of builder values (and of the builder type value).
const std::shared_ptr<qx::name_space>& builder_type();
// Members of process values, published as process_type.
const std::shared_ptr<qx::name_space>& process_type();

using process_ptr = std::shared_ptr<rpp::process>;

}  // namespace process_module

namespace qx_impl {

// A builder equals only itself, and has no hash.
template <>
struct value_rules<rpp::process_builder> {
    static constexpr const char* name = "process_builder";
    static const std::shared_ptr<qx::name_space>& ext() { return process_module::builder_type(); }
};

// Copies of a process value refer to one child: equal, and hashed alike.
template <>
struct value_rules<std::shared_ptr<rpp::process>> {
    static constexpr const char* name = "process";
    static bool equal(const std::shared_ptr<rpp::process>& a, const std::shared_ptr<rpp::process>& b) noexcept {
        return a.get() == b.get();
    }
    static std::uint64_t hash(const std::shared_ptr<rpp::process>& p) noexcept {
        return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p.get()));
    }
    static const std::shared_ptr<qx::name_space>& ext() { return process_module::process_type(); }
};

}  // namespace qx_impl
