// How sessions and TLS levels live in script values, and how script arguments
// reach the session members.
#pragma once
#include <cstdint>
#include <memory>

#include "quenscript/cni.h"
#include "quenscript/value.h"
#include "runtime/name_space.h"
#include "session/options.h"
#include "session/session.h"

namespace curl_module {

// The members of sessions: the `session` namespace of the module.
const std::shared_ptr<qx::name_space>& session_members();

// Arguments of the session members: a session value gives its session, a
// number the long libcurl takes.
struct conversions {
    template <class T>
    struct rule {};
};
template <>
struct conversions::rule<curl::session> {
    using script_type = std::shared_ptr<curl::session>;
    static curl::session& from_script(const std::shared_ptr<curl::session>& s) noexcept { return *s; }
};
template <>
struct conversions::rule<long> {
    using script_type = qx::numeric;
    static long from_script(const qx::numeric& n) noexcept { return curl::option_number(n.as_integer()); }
};

}  // namespace curl_module

namespace qx_impl {

template <>
struct value_rules<std::shared_ptr<curl::session>> {
    static constexpr const char* name = "qx::curl::session";
    static bool equal(const std::shared_ptr<curl::session>& a, const std::shared_ptr<curl::session>& b) noexcept {
        return a == b;
    }
    static std::uint64_t hash(const std::shared_ptr<curl::session>& s) noexcept {
        return reinterpret_cast<std::uintptr_t>(s.get());
    }
    static const std::shared_ptr<qx::name_space>& ext() { return curl_module::session_members(); }
};

// No script name of its own: the type reads as its native name.
template <>
struct value_rules<curl::ssl_level> {
    static bool equal(curl::ssl_level a, curl::ssl_level b) noexcept { return a == b; }
    static std::uint64_t hash(curl::ssl_level v) noexcept {
        return hash_gen_base<curl::ssl_level>::base_code + static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
    }
};

}  // namespace qx_impl
