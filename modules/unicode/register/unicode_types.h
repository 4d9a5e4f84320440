// The unicode module's value types and their member tables. Every file that
// makes or reads these values includes this, so their rules are seen everywhere.
#pragma once
#include <cstdint>
#include <memory>
#include <regex>
#include <string>

#include "charset/charset.h"
#include "engine/match_result.h"
#include "quenscript/value.h"
#include "runtime/name_space.h"

namespace cni_root_namespace {

using charset_ptr = std::shared_ptr<codecvt_impl::charset>;
using wresult = regex_engine::match_result<wchar_t>;

// The module's namespace objects, made at load.
const std::shared_ptr<qx::name_space>& codecvt_ns();
// Like its neighbours, returns a reference to a static pointer, so the ext() functions below can
// pass it on without copying it.
const std::shared_ptr<qx::name_space>& wchar_ns();
const std::shared_ptr<qx::name_space>& wstring_type_ns();
const std::shared_ptr<qx::name_space>& wregex_ns();
const std::shared_ptr<qx::name_space>& wsmatch_ns();

// The standard library's byte hash of the units, two bytes each, low byte first.
std::uint64_t wstring_hash(const std::wstring& s);

}  // namespace cni_root_namespace

namespace qx_impl {

// Equality compares whole wchar_t values while the hash sees 16 bits of each. This keeps the rule
// that equal values have equal hashes.
template <>
struct value_rules<std::wstring> {
    static constexpr const char* name = "\"unicode::wstring\"";
    static bool equal(const std::wstring& a, const std::wstring& b) { return a == b; }
    static std::uint64_t hash(const std::wstring& s) { return cni_root_namespace::wstring_hash(s); }
    // A fixed tag and not the text: turning units into bytes needs a charset, and none is known
    // here. Scripts get the text through wide2local.
    static std::string to_string(const std::wstring&) { return "[\"unicode::wstring\"]"; }
    static const std::shared_ptr<qx::name_space>& ext() { return cni_root_namespace::wstring_type_ns(); }
};

// Hash, integer and text all go through the unsigned 32-bit value, so they agree and are not
// negative for a signed wchar_t. The unit 0x41 gives 65 and "65", not the letter.
template <>
struct value_rules<wchar_t> {
    static constexpr const char* name = "\"unicode::wchar\"";
    static bool equal(wchar_t a, wchar_t b) { return a == b; }
    static std::uint64_t hash(wchar_t u) { return static_cast<std::uint32_t>(u); }
    static std::int64_t to_integer(wchar_t u) { return static_cast<std::uint32_t>(u); }
    static std::string to_string(wchar_t u) { return std::to_string(static_cast<std::uint32_t>(u)); }
    static const std::shared_ptr<qx::name_space>& ext() { return cni_root_namespace::wchar_ns(); }
};

// Copies share the charset object; equal when they do.
template <>
struct value_rules<cni_root_namespace::charset_ptr> {
    static constexpr const char* name = "\"unicode::codecvt\"";
    // Identity and not kind: two utf8 values made by separate constructor calls are unequal, while
    // a value and its copy are equal.
    static bool equal(const cni_root_namespace::charset_ptr& a, const cni_root_namespace::charset_ptr& b) {
        return a.get() == b.get();
    }
    // Hashes the address, to match the pointer comparison above. The hash therefore holds only
    // while the object lives and can differ from run to run.
    static std::uint64_t hash(const cni_root_namespace::charset_ptr& c) {
        return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(c.get()));
    }
    static std::string to_string(const cni_root_namespace::charset_ptr&) { return "[\"unicode::codecvt\"]"; }
    static const std::shared_ptr<qx::name_space>& ext() { return cni_root_namespace::codecvt_ns(); }
};

// Defines neither equality nor a hash: std::wregex has no comparison operator to build them on.
template <>
struct value_rules<std::wregex> {
    static constexpr const char* name = "\"unicode::wregex\"";
    static std::string to_string(const std::wregex&) { return "[\"unicode::wregex\"]"; }
    static const std::shared_ptr<qx::name_space>& ext() { return cni_root_namespace::wregex_ns(); }
};

// Results can be compared, through the engine's own operator, but no hash is defined for them. A
// change to what that operator compares changes script equality too.
template <>
struct value_rules<cni_root_namespace::wresult> {
    static constexpr const char* name = "\"unicode::wregex::result\"";
    static bool equal(const cni_root_namespace::wresult& a, const cni_root_namespace::wresult& b) { return a == b; }
    static std::string to_string(const cni_root_namespace::wresult&) { return "[\"unicode::wregex::result\"]"; }
    static const std::shared_ptr<qx::name_space>& ext() { return cni_root_namespace::wsmatch_ns(); }
};

}  // namespace qx_impl
