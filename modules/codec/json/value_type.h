// The JSON value type of scripts: a Json::Value, script type "json::value",
// whose members are the entries of the namespace json.value.
#pragma once
#include <memory>

#include <json/json.h>

#include "quenscript/value.h"
#include "runtime/name_space.h"

namespace cni_root_namespace::json::value {
// The namespace object of json.value, also the extension of JSON values.
const std::shared_ptr<qx::name_space>& members();
}  // namespace cni_root_namespace::json::value

namespace qx_impl {

// Text "[json::value]", no hash, no integer form: the holder's defaults.
template <>
struct value_rules<Json::Value> {
    static constexpr const char* name = "json::value";
    static bool equal(const Json::Value& a, const Json::Value& b) { return a == b; }
    static const std::shared_ptr<qx::name_space>& ext() { return cni_root_namespace::json::value::members(); }
};

}  // namespace qx_impl
