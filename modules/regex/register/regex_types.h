// The regex module's two value types and their member tables. Every file that
// makes or reads these values includes this, so their rules are seen everywhere.
#pragma once
#include <memory>
#include <regex>

#include "engine/match_result.h"
#include "quenscript/value.h"
#include "runtime/name_space.h"

namespace regex_qx_ext {

using result = regex_engine::match_result<char>;

// Member tables of expressions and of results: made empty at load, filled by
// every import.
const std::shared_ptr<qx::name_space>& regex_ext();
const std::shared_ptr<qx::name_space>& regex_result_ext();

// What an import of the module adds to its namespace.
void init(qx::name_space* target);

}  // namespace regex_qx_ext

namespace qx_impl {

// Equal only to itself (the default): two expressions of one pattern differ.
template <>
struct value_rules<std::regex> {
    static constexpr const char* name = "qx::regex";
    static const std::shared_ptr<qx::name_space>& ext() { return regex_qx_ext::regex_ext(); }
};

template <>
struct value_rules<regex_qx_ext::result> {
    static constexpr const char* name = "qx::regex::result";
    static bool equal(const regex_qx_ext::result& a, const regex_qx_ext::result& b) { return a == b; }
    static const std::shared_ptr<qx::name_space>& ext() { return regex_qx_ext::regex_result_ext(); }
};

}  // namespace qx_impl
