// The unicode module's root namespace, built at load in registration order.
#include <bits/hash_bytes.h>

#include <vector>

#include "register/functions.h"
#include "type_ext/module/module.h"
#include "type_ext/registry.h"

namespace cni_root_namespace {

namespace {
// Keeps just the owner out of what make_shared_name_space returns, since the functions below hand
// out a shared pointer.
std::shared_ptr<qx::name_space> make_ns() { return make_shared_name_space().owner; }
}  // namespace

// Built on the first call and not at a fixed point of start-up, so it is ready whichever static
// initialiser asks first. The registration below and value_rules::ext() both get this same object,
// which is how members added here become visible on values. The other four namespaces work the
// same way.
const std::shared_ptr<qx::name_space>& codecvt_ns() {
    static const auto ns = make_ns();
    return ns;
}
const std::shared_ptr<qx::name_space>& wchar_ns() {
    static const auto ns = make_ns();
    return ns;
}
const std::shared_ptr<qx::name_space>& wstring_type_ns() {
    static const auto ns = make_ns();
    return ns;
}
const std::shared_ptr<qx::name_space>& wregex_ns() {
    static const auto ns = make_ns();
    return ns;
}
const std::shared_ptr<qx::name_space>& wsmatch_ns() {
    static const auto ns = make_ns();
    return ns;
}

// Only the low 16 bits of a unit enter the hash. Two strings that differ above bit 15 would
// therefore share a hash and still compare unequal, which a hash table allows; equal strings hash
// alike.
std::uint64_t wstring_hash(const std::wstring& s) {
    std::vector<unsigned char> bytes(s.size() * 2);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto u = static_cast<std::uint32_t>(s[i]);
        // Writing the bytes by shifts fixes their order whatever the machine's own byte order is:
        // 0x4E2D becomes 2D, then 4E.
        bytes[2 * i] = static_cast<unsigned char>(u & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>((u >> 8) & 0xFF);
    }
    // The seed is part of the result, so changing it changes the hash of nearly every string.
    return std::_Hash_bytes(bytes.data(), bytes.size(), 0xc70f6907);
}

// The constructor behind the script's wstring type; it gives an empty string.
qx_impl::any make_wstring() { return qx_impl::any::make<std::wstring>(); }

namespace {

// Type values are constants without members of their own: members are reached
// through the namespaces or on values.
qx_impl::any type_value(qx_impl::any (*constructor)(), const std::type_info& native) {
    // The type id comes from the native C++ type and not from the constructor, so types that store
    // the same native type get the same id.
    return qx_impl::any::make_constant<qx::type_t>(qx::type_t{constructor, nullptr, qx::type_id(native, 0)});
}

template <class F>
qx_impl::any fn(F f) {
    // Every function registered below goes through here with the same flag, except wstring_type's
    // size.
    return qx::make_cni(f, false);
}

// None is marked for the interpreting thread: each works only on the arguments
// it is given, which a wait copies for it, and makes new values. A charset
// object that copies share keeps nothing between conversions, the
// classification locale is made once and only read, and wide expressions run
// on the regex engine's own thread. A wait may run any of them on a worker.
[[maybe_unused]] const bool registered = [] {
    // The work is done while the static is being initialised, when the module is loaded; the bool
    // exists just to give the lambda something to initialise.
    qx::name_space* root = module_root_namespace().get();

    qx::name_space* cv = codecvt_ns().get();
    // The root gets the shared pointer to the same namespace that cv points at, so the members can
    // be added after this line. The four namespaces below follow the same pattern.
    add_named_value(root, "codecvt", qx::make_namespace(codecvt_ns()));
    // ascii, utf8 and gbk all name charset_ptr as their native type, so they share one type id and
    // differ in the constructor alone. A type check can tell a charset from a string, but not one
    // charset from another.
    add_named_value(cv, "ascii", type_value(codecvt::make_codecvt_ascii, typeid(charset_ptr)));
    add_named_value(cv, "utf8", type_value(codecvt::make_codecvt_utf8, typeid(charset_ptr)));
    add_named_value(cv, "gbk", type_value(codecvt::make_codecvt_gbk, typeid(charset_ptr)));
    add_named_value(cv, "local2wide", fn(codecvt::local2wide));
    add_named_value(cv, "wide2local", fn(codecvt::wide2local));
    add_named_value(cv, "is_identifier", fn(codecvt::is_identifier));

    qx::name_space* wc = wchar_ns().get();
    add_named_value(root, "wchar", qx::make_namespace(wchar_ns()));
    // These names are also found on wide-character values, because value_rules<wchar_t>::ext()
    // returns this namespace. A function's first parameter is then the value itself, so its type
    // must stay that of the values served.
    add_named_value(wc, "isalnum", fn(wchar::isalnum));
    add_named_value(wc, "isalpha", fn(wchar::isalpha));
    add_named_value(wc, "islower", fn(wchar::islower));
    add_named_value(wc, "isupper", fn(wchar::isupper));
    add_named_value(wc, "isdigit", fn(wchar::isdigit));
    add_named_value(wc, "iscntrl", fn(wchar::iscntrl));
    add_named_value(wc, "isgraph", fn(wchar::isgraph));
    add_named_value(wc, "isspace", fn(wchar::isspace));
    add_named_value(wc, "isblank", fn(wchar::isblank));
    add_named_value(wc, "isprint", fn(wchar::isprint));
    add_named_value(wc, "ispunct", fn(wchar::ispunct));
    add_named_value(wc, "tolower", fn(wchar::tolower));
    add_named_value(wc, "toupper", fn(wchar::toupper));
    add_named_value(wc, "from_char", fn(wchar::from_char));
    add_named_value(wc, "from_unicode", fn(wchar::from_unicode));
    add_named_value(wc, "to_wstring", fn(wchar::to_wstring));

    qx::name_space* ws = wstring_type_ns().get();
    add_named_value(root, "wstring_type", qx::make_namespace(wstring_type_ns()));
    add_named_value(ws, "at", fn(wstring_type::at));
    add_named_value(ws, "assign", fn(wstring_type::assign));
    add_named_value(ws, "append", fn(wstring_type::append));
    add_named_value(ws, "insert", fn(wstring_type::insert));
    add_named_value(ws, "erase", fn(wstring_type::erase));
    add_named_value(ws, "replace", fn(wstring_type::replace));
    add_named_value(ws, "substr", fn(wstring_type::substr));
    add_named_value(ws, "find", fn(wstring_type::find));
    add_named_value(ws, "rfind", fn(wstring_type::rfind));
    add_named_value(ws, "cut", fn(wstring_type::cut));
    add_named_value(ws, "empty", fn(wstring_type::empty));
    add_named_value(ws, "clear", fn(wstring_type::clear));
    // Registered as a property and not through fn, unlike the other members of this namespace.
    add_named_value(ws, "size", qx::make_cni(wstring_type::size, qx::callable::property));
    add_named_value(ws, "tolower", fn(wstring_type::tolower));
    add_named_value(ws, "toupper", fn(wstring_type::toupper));
    add_named_value(ws, "to_number", fn(wstring_type::to_number));
    add_named_value(ws, "split", fn(wstring_type::split));

    qx::name_space* wr = wregex_ns().get();
    add_named_value(root, "wregex", qx::make_namespace(wregex_ns()));
    add_named_value(wr, "match", fn(wregex::search));
    add_named_value(wr, "search", fn(wregex::search));
    add_named_value(wr, "replace", fn(wregex::replace));

    qx::name_space* wm = wsmatch_ns().get();
    add_named_value(root, "wsmatch", qx::make_namespace(wsmatch_ns()));
    // These read the result that wregex's search returns; none of them runs an expression.
    add_named_value(wm, "ready", fn(wsmatch::ready));
    add_named_value(wm, "empty", fn(wsmatch::empty));
    add_named_value(wm, "size", fn(wsmatch::size));
    add_named_value(wm, "length", fn(wsmatch::length));
    add_named_value(wm, "position", fn(wsmatch::position));
    add_named_value(wm, "str", fn(wsmatch::str));
    add_named_value(wm, "prefix", fn(wsmatch::prefix));
    add_named_value(wm, "suffix", fn(wsmatch::suffix));

    // The string type and the two expression builders go straight into the root, because a script
    // needs them before it has a value whose members it could use.
    add_named_value(root, "wstring", type_value(make_wstring, typeid(std::wstring)));
    add_named_value(root, "build_wregex", fn(build_wregex));
    add_named_value(root, "build_optimize_wregex", fn(build_optimize_wregex));
    return true;
}();

}  // namespace
}  // namespace cni_root_namespace
