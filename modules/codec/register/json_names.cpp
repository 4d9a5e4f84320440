// json and json.value: JSON values, their members, conversion and text. The
// waits may run any of them on a worker, which works on its own copies of the
// arguments, but for what reaches a script stream or script code.
#include <string>

#include "json/convert.h"
#include "json/text.h"
#include "json/value_type.h"
#include "register/names.h"
#include "register/reading.h"
#include "register/stream_args.h"

namespace cni_root_namespace {

namespace {

using qx_impl::any;
constexpr auto foldable = qx::callable::foldable;
constexpr auto plain = qx::callable::plain;

template <class F>
any native(F&& fn, qx::callable::types kind) {
    return qx::make_cni<qx::numeric_conversions>(std::forward<F>(fn), kind);
}

template <class F>
void add_fn(qx::name_space* ns, const char* name, F&& fn, qx::callable::types kind = foldable) {
    add_named_value(ns, name, native(std::forward<F>(fn), kind));
}

// For what reaches the interpreting thread's things: a script stream, or script
// code and shared values behind an argument. The waits run it in place.
template <class F>
void add_interpreting(qx::name_space* ns, const char* name, F&& fn, qx::callable::types kind) {
    add_named_value(ns, name, interpreting_thread(native(std::forward<F>(fn), kind)));
}

any parsed(bool ok, Json::Value&& value, std::string&& errors) {
    if (!ok) throw qx::lang_error(std::move(errors));
    return any::make<Json::Value>(std::move(value));
}

// Json::Value::resize, made sound for arrays that arr_set left with holes:
// the library drops the elements past the new end and then asserts that an
// element sits at the new last index, so shrinking such an array failed with
// its elements already gone. The last element kept is made first (it reads as
// null either way), and the library does the rest.
void resize(Json::Value& a, unsigned int size) {
    if (a.isArray() && size > 0 && size < a.size()) a[size - 1];
    a.resize(size);
}

void register_value(qx::name_space* v) {
    add_fn(v, "make_null", [] { return any::make<Json::Value>(Json::nullValue); });
    add_fn(v, "make_array", [] { return any::make<Json::Value>(Json::arrayValue); });
    add_fn(v, "make_object", [] { return any::make<Json::Value>(Json::objectValue); });
    add_fn(v, "make_int", [](int i) { return any::make<Json::Value>(i); });
    add_fn(v, "make_uint", [](unsigned int u) { return any::make<Json::Value>(u); });
    add_fn(v, "make_real", [](double d) { return any::make<Json::Value>(d); });
    add_fn(v, "make_string", [](const std::string& s) { return any::make<Json::Value>(s); });
    add_fn(v, "make_boolean", [](bool b) { return any::make<Json::Value>(b); });
    add_fn(v, "as_int", &Json::Value::asInt);
    add_fn(v, "as_uint", &Json::Value::asUInt);
    add_fn(v, "as_real", &Json::Value::asDouble);
    add_fn(v, "as_string", &Json::Value::asString);
    add_fn(v, "as_boolean", &Json::Value::asBool);
    add_fn(v, "is_int", &Json::Value::isInt);
    add_fn(v, "is_uint", &Json::Value::isUInt);
    add_fn(v, "is_real", &Json::Value::isDouble);
    add_fn(v, "is_null", &Json::Value::isNull);
    add_fn(v, "is_array", &Json::Value::isArray);
    add_fn(v, "is_object", &Json::Value::isObject);
    add_fn(v, "is_number", &Json::Value::isNumeric);
    add_fn(v, "is_string", &Json::Value::isString);
    add_fn(v, "is_boolean", &Json::Value::isBool);
    add_fn(v, "arr_size", &Json::Value::size);
    add_fn(v, "arr_empty", &Json::Value::empty);
    // What changes the value it is given is a plain call, made only when the
    // script runs: folded, it changed a constant while the script compiled, even
    // in a function never called, where the run refuses any change of it.
    add_fn(v, "arr_clear", &Json::Value::clear, plain);
    add_fn(v, "arr_resize", resize, plain);
    add_fn(v, "arr_append", [](Json::Value& a, const Json::Value& e) { return Json::Value(a.append(e)); }, plain);
    add_fn(v, "arr_get", [](const Json::Value& a, int i) { return Json::Value(a[i]); });
    add_fn(v, "arr_set", [](Json::Value& a, int i, const Json::Value& e) { a[i] = e; }, plain);
    add_fn(v, "get_member", [](const Json::Value& o, const std::string& k) { return Json::Value(o[k]); });
    add_fn(v, "set_member", [](Json::Value& o, const std::string& k, const Json::Value& e) { o[k] = e; }, plain);
    add_fn(v, "has_member", [](const Json::Value& o, const std::string& k) { return o.isMember(k); });
    add_fn(v, "remove_member", [](Json::Value& o, const std::string& k) { o.removeMember(k); }, plain);
    add_fn(v, "get_member_names", [](const Json::Value& o) {
        const Json::Value::Members names = o.getMemberNames();
        any out = any::make<qx::array_type>();
        auto& a = out.unsafe_val<qx::array_type>();
        for (const std::string& n : names) a.push_back(any::make<std::string>(n));
        return out;
    });
    add_interpreting(
        v, "to_stream", [](const Json::Value& value, ostream_ptr& out) { codec::write_json(value, stream_of(out)); },
        plain);
}

}  // namespace

void register_json(qx::name_space* root) {
    qx::name_space* ns = add_namespace(root, "json").get();
    add_named_value(ns, "value", qx::make_namespace(json::value::members()));
    register_value(json::value::members().get());
    add_fn(ns, "from_string", [](const std::string& text) {
        Json::Value value;
        std::string errors;
        const bool ok = codec::parse_json(text, value, errors);
        return parsed(ok, std::move(value), std::move(errors));
    });
    add_interpreting(
        ns, "from_stream",
        [](istream_ptr& in) {
            Json::Value value;
            std::string errors;
            const bool ok = guarded_read(
                [&](const codec::read_guard& g) { return codec::parse_json(stream_of(in), value, errors, g); });
            return parsed(ok, std::move(value), std::move(errors));
        },
        plain);
    // A value without a JSON form is taken by its text, which a structure's
    // to_string, script code, makes; a pointer leads to a value others share.
    add_interpreting(ns, "from_var", json::from_var, foldable);
    add_fn(ns, "to_string", [](const Json::Value& value) { return codec::write_json(value); });
    add_fn(ns, "to_var", json::to_var);
}

}  // namespace cni_root_namespace
