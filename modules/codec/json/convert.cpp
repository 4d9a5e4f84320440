// Integers keep all 64 bits both ways: a script integer becomes a JSON 64-bit
// integer, and a JSON integer comes back whole (an unsigned one above the
// signed range as a float number, whose 64-bit mantissa holds it exactly).
#include "json/convert.h"

#include <cstdint>
#include <limits>
#include <string>

namespace cni_root_namespace::json {

namespace {

using qx_impl::any;

// The outermost container has depth 1, so 1000 nested ones pass and the 1001st throws. Scalars are
// not counted.
void enter(unsigned depth) {
    if (depth > max_depth) throw qx::runtime_error("Stack overflow.");
}

Json::Value from_var_at(const any& v, unsigned depth);

// depth is already that of this array; elements get it unchanged, and from_var_at adds one only
// when an element is itself a container.
Json::Value from_array(const qx::array_type& a, unsigned depth) {
    enter(depth);
    Json::Value out(Json::arrayValue);
    if (!a.empty()) out.resize(static_cast<Json::ArrayIndex>(a.size()));
    Json::ArrayIndex i = 0;
    for (const any& e : a) out[i++] = from_var_at(e, depth);
    return out;
}

Json::Value from_map(const qx::hash_map_type& m, unsigned depth) {
    enter(depth);
    Json::Value out(Json::objectValue);
    for (const auto& [key, mapped] : m) {
        // JSON member names are strings, so one other key ends the whole conversion with an error
        // instead of being turned into text.
        if (!key.is<std::string>()) throw qx::lang_error("Only support string key in map.");
        const std::string& name = key.unsafe_val<std::string>();
        out[name] = from_var_at(mapped, depth);
    }
    return out;
}

// The value's text, or its native type name when it has none.
Json::Value from_text(const any& v) {
    std::string text;
    try {
        text = v.to_string();
    } catch (const qv::error&) {
        text = qx_impl::cxx_demangle(qx_impl::native_name(v.type()));
    }
    return Json::Value(text);
}

// Only a pointer without a target becomes null; one with a target goes on through the tests below.
// What matches none of them ends as text, so an unknown type is not an error here.
Json::Value from_var_at(const any& v, unsigned depth) {
    if (v.is<qx::pointer>() && !v.unsafe_val<qx::pointer>().target.has_value()) return Json::Value(Json::nullValue);
    if (v.is<qx::numeric>()) {
        const qx::numeric& n = v.unsafe_cval<qx::numeric>();
        // is_integer tells which member of value holds the number, so it must be tested before
        // either is read.
        if (n.is_integer) return Json::Value(static_cast<Json::Int64>(n.value.i));
        return Json::Value(static_cast<double>(n.value.f));
    }
    if (v.is<std::string>()) return Json::Value(v.unsafe_val<std::string>());
    if (v.is<bool>()) return Json::Value(v.unsafe_cval<bool>());
    if (v.is<qx::array_type>()) return from_array(v.unsafe_val<qx::array_type>(), depth + 1);
    if (v.is<qx::hash_map_type>()) return from_map(v.unsafe_val<qx::hash_map_type>(), depth + 1);
    return from_text(v);
}

// depth counts the containers around v. An array or object checks depth + 1 before it builds
// anything, so too deep a text is refused on the way down.
any to_var_at(const Json::Value& v, unsigned depth) {
    switch (v.type()) {
        case Json::nullValue:
            return qx::make_null_pointer();
        case Json::intValue:
            return any::make<qx::numeric>(static_cast<std::int64_t>(v.asInt64()));
        case Json::uintValue: {
            const std::uint64_t u = v.asUInt64();
            // A small unsigned value becomes an ordinary integer: 5 stays 5, and
            // 9223372036854775807 is the last to do so. One more would turn negative in the cast,
            // so it goes to long double.
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return any::make<qx::numeric>(static_cast<std::int64_t>(u));
            return any::make<qx::numeric>(static_cast<long double>(u));
        }
        case Json::realValue:
            return any::make<qx::numeric>(static_cast<long double>(v.asDouble()));
        case Json::stringValue: {
            const char* begin = nullptr;
            const char* end = nullptr;
            // Takes the text by its two ends, so a NUL inside the string does not cut it short.
            v.getString(&begin, &end);
            return any::make<std::string>(begin, static_cast<std::size_t>(end - begin));
        }
        case Json::booleanValue:
            return any::make<bool>(v.asBool());
        case Json::arrayValue: {
            enter(depth + 1);
            any out = any::make<qx::array_type>();
            // A reference into out, filled in place; out has to stay alive and keep its type while
            // the loop runs.
            auto& a = out.unsafe_val<qx::array_type>();
            // v is const, so an index with no element reads as null and comes out as a null
            // pointer.
            for (Json::ArrayIndex i = 0; i < v.size(); ++i) a.push_back(to_var_at(v[i], depth + 1));
            return out;
        }
        case Json::objectValue: {
            enter(depth + 1);
            any out = any::make<qx::hash_map_type>();
            auto& m = out.unsafe_val<qx::hash_map_type>();
            for (auto it = v.begin(); it != v.end(); ++it) {
                // The value is converted before its key is inserted, so a throw leaves no
                // half-made entry.
                any mapped = to_var_at(*it, depth + 1);
                m.insert_or_assign(any::make<std::string>(it.name()), std::move(mapped));
            }
            return out;
        }
    }
    // Reached only for a type outside the cases above; it gives every path a return value.
    return qx::make_null_pointer();
}

}  // namespace

Json::Value from_var(const any& v) { return from_var_at(v, 0); }
any to_var(const Json::Value& v) { return to_var_at(v, 0); }

}  // namespace cni_root_namespace::json
