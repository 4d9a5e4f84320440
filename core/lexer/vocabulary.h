// The language's fixed vocabulary: signal, keyword and token-kind codes and the
// ordered lookup table the compiler's vocabulary tables are made of.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <utility>

#include "quenscript/errors.h"

namespace qx {

// The numeric values matter: signal_dump_text uses them as indexes. A signal inserted in the
// middle shifts all later ones, so its text must go in at the same position and signal_count must
// grow by one.
enum class signal_types : std::int32_t {
    endline = 0,    // ";"
    add,            // "+"
    add_assign,     // "+="
    sub,            // "-"
    sub_assign,     // "-="
    mul,            // "*"
    mul_assign,     // "*="
    div,            // "/"
    div_assign,     // "/="
    mod,            // "%"
    mod_assign,     // "%="
    pow,            // "^"
    pow_assign,     // "^="
    comma,          // ","
    dot,            // "."
    less,           // "<"
    greater,        // ">"
    assign,         // "="
    link,           // ":="
    equal,          // "=="
    less_equal,     // "<="
    greater_equal,  // ">="
    not_equal,      // "!="
    logic_and,      // "&&", and
    logic_or,       // "||", or
    logic_not,      // "!", not
    increase,       // "++"
    decrease,       // "--"
    pair,           // ":"
    choice,         // "?"
    slb,            // "("
    srb,            // ")"
    mlb,            // "["
    mrb,            // "]"
    llb,            // "{"
    lrb,            // "}"
    sb,             // "()"
    mb,             // "[]"
    lb,             // "{}"
    fcall,          // [call]
    access,         // [access]
    type_id,        // typeid
    addr,           // "&"
    new_object,     // new
    gcnew_object,   // gcnew
    arrow,          // "->"
    lambda,         // [lambda]
    // Has its own code because "*" in signal_map always gives mul; the unary meaning cannot come
    // from the spelling alone. The same holds for minus and sub.
    escape,         // unary "*"
    minus,          // unary "-"
    vardef,         // [vardef]
    varchk,         // [varchk]
    varprt,         // [varprt]
    vargs,          // "..."
    bind,           // structured binding
    error,          // "|", ".."
};
// One more than the last enumerator: error is 54. It sizes the text table and bounds its index
// check.
inline constexpr std::int32_t signal_count = 55;

// The operators whose value is a boolean by themselves: comparisons and logic.
constexpr bool is_condition_signal(signal_types s) noexcept {
    // Assignments fall to the default and give false, even when the value assigned is a boolean.
    switch (s) {
        case signal_types::less:
        case signal_types::greater:
        case signal_types::less_equal:
        case signal_types::greater_equal:
        case signal_types::equal:
        case signal_types::not_equal:
        case signal_types::logic_and:
        case signal_types::logic_or:
        case signal_types::logic_not:
            return true;
        default:
            return false;
    }
}

// Words such as "and", "new" or "true" have no code here, since reserved_map turns them into
// signal or value tokens.
enum class action_types : std::int32_t {
    kw_import = 0,
    kw_as,
    kw_package,
    kw_using,
    kw_namespace,
    kw_struct,  // also "class"
    kw_extends,
    kw_block,
    kw_end,
    kw_var,
    kw_link,
    kw_constant,
    kw_do,
    kw_if,
    kw_else,
    kw_switch,
    kw_case,
    kw_default,
    kw_while,
    kw_loop,
    kw_until,
    kw_for,
    kw_foreach,
    kw_in,
    kw_break,
    kw_continue,
    kw_function,
    kw_override,
    kw_return,
    kw_try,
    kw_catch,
    kw_throw,
};

// Some names also occur in signal_types with other numbers: endline is 1 here and 0 there, vargs 5
// here and 52 there. Both are scoped enums, so mixing them up does not compile without a cast.
enum class token_types : std::uint8_t {
    none = 0,
    endline,
    action,
    signal,
    id,
    vargs,
    expand,
    value,
    literal,
    sblist,
    mblist,
    lblist,
    expr,
    arglist,
    array,
    parallel,
};

// Ordered lookup table; an absent key is a compile error.
template <class Key, class Value, class Compare = std::less<>>
class mapping {
public:
    using map_type = std::map<Key, Value, Compare>;

    mapping() = default;
    // When a key is listed twice, std::map keeps one entry and drops the other without any error,
    // so a duplicate spelling goes unnoticed.
    mapping(std::initializer_list<typename map_type::value_type> init) : table(init) {}

    // The key type is free because std::less<> is transparent: a table keyed by std::string can be
    // searched with a std::string_view without building a string.
    template <class K>
    const Value& match(const K& key) const {
        auto it = table.find(key);
        // Throwing allows the result to be a plain reference, with no null case to test. The
        // reference points into the table and stays valid as long as the table does.
        if (it == table.end()) throw compile_error("Undefined Mapping.");
        return it->second;
    }

    // For callers to whom an absent key is an ordinary case, not an error.
    template <class K>
    bool contains(const K& key) const {
        return table.find(key) != table.end();
    }

    std::size_t size() const noexcept { return table.size(); }
    // Iteration is read-only and runs in key order, not in the order of the initialiser list.
    auto begin() const noexcept { return table.begin(); }
    auto end() const noexcept { return table.end(); }

private:
    map_type table;
};

}  // namespace qx
