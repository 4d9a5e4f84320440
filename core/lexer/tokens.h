// Tokens: the unit of the compiler from the lexer to the grammar matcher.
// Every token is recorded in token_base::gc when made; lines, trees and patterns
// only point at tokens, and garbage collection frees them all together.
#pragma once
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <new>
#include <string>

#include "common/object_registry.h"
#include "lexer/tree.h"
#include "lexer/var_id.h"
#include "lexer/vocabulary.h"
#include "quenscript/hash_map.h"
#include "quenscript/value.h"

namespace qx {

class token_base;

using token_line = std::deque<token_base*>;
using token_lines = std::deque<token_line>;
using expr_tree = tree_type<token_base*>;
using expr_list = std::deque<expr_tree>;

class token_base {
public:
    std::uint64_t line_num = 1;

    token_base(const token_base&) = delete;
    token_base& operator=(const token_base&) = delete;
    virtual ~token_base() = default;

    virtual token_types get_type() const noexcept = 0;
    // The same answer without a virtual call, for the evaluator's dispatch.
    token_types type() const noexcept { return kind; }
    std::uint64_t get_line_num() const noexcept { return line_num; }
    // Writes the dump text; true when it shows everything below the token.
    virtual bool dump(std::ostream& os) const = 0;

    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    static object_registry<token_base, flat_hash_set<token_base*>> gc;

    // Garbage collection, in two steps so that values (whose release may run
    // script code) go while every token still exists: first release_values(),
    // then destroy_all(), which runs every registered token's destructor and
    // empties the registry.
    static void release_values() noexcept;
    static void destroy_all() noexcept;

protected:
    explicit token_base(token_types k, std::uint64_t line = 1) noexcept : line_num(line), kind(k) {}

    // Drops the values and cached references the token holds.
    virtual void release() noexcept {}

private:
    token_types kind;

public:
    // Work the compiler has finished on the trees this token holds; the
    // compiler gives the bits their meaning. Sits in the padding after kind.
    mutable std::uint8_t settled_flags = 0;
};

class token_endline final : public token_base {
public:
    explicit token_endline(std::uint64_t line) noexcept : token_base(token_types::endline, line) {}
    token_types get_type() const noexcept override { return token_types::endline; }
    bool dump(std::ostream& os) const override;
};

class token_action final : public token_base {
public:
    action_types action;
    explicit token_action(action_types a) noexcept : token_base(token_types::action), action(a) {}
    token_types get_type() const noexcept override { return token_types::action; }
    bool dump(std::ostream& os) const override;
};

class token_signal final : public token_base {
public:
    signal_types signal;
    explicit token_signal(signal_types s) noexcept : token_base(token_types::signal), signal(s) {}
    token_types get_type() const noexcept override { return token_types::signal; }
    bool dump(std::ostream& os) const override;
};

class token_id final : public token_base {
public:
    var_id id;
    explicit token_id(std::string name) : token_base(token_types::id), id(std::move(name)) {}
    token_types get_type() const noexcept override { return token_types::id; }
    bool dump(std::ostream& os) const override;

protected:
    void release() noexcept override;
};

class token_vargs final : public token_base {
public:
    std::string name;
    explicit token_vargs(std::string n) : token_base(token_types::vargs), name(std::move(n)) {}
    token_types get_type() const noexcept override { return token_types::vargs; }
    bool dump(std::ostream& os) const override;
};

class token_expand final : public token_base {
public:
    expr_tree tree;
    token_expand() noexcept : token_base(token_types::expand) {}
    explicit token_expand(const expr_tree& t) : token_base(token_types::expand), tree(t) {}
    token_types get_type() const noexcept override { return token_types::expand; }
    bool dump(std::ostream& os) const override;
};

class token_value final : public token_base {
public:
    qx_impl::any data;
    explicit token_value(qx_impl::any v) noexcept : token_base(token_types::value), data(std::move(v)) {}
    token_types get_type() const noexcept override { return token_types::value; }
    bool dump(std::ostream& os) const override;

    // Characters the dump writes as a backslash and a letter.
    static const flat_hash_map<char, char> escape_char;

protected:
    void release() noexcept override { data.recycle(); }
};

class token_literal final : public token_base {
public:
    std::string literal;
    std::string suffix;
    token_literal(std::string lit, std::string suf)
        : token_base(token_types::literal), literal(std::move(lit)), suffix(std::move(suf)) {}
    token_types get_type() const noexcept override { return token_types::literal; }
    bool dump(std::ostream& os) const override;
};

// Content of a bracket group: its comma-separated parts.
class token_group : public token_base {
public:
    token_lines parts;

protected:
    explicit token_group(token_types k, token_lines p = {}) : token_base(k), parts(std::move(p)) {}
};

class token_sblist final : public token_group {
public:
    explicit token_sblist(token_lines p = {}) : token_group(token_types::sblist, std::move(p)) {}
    token_types get_type() const noexcept override { return token_types::sblist; }
    bool dump(std::ostream& os) const override;
};

class token_mblist final : public token_group {
public:
    explicit token_mblist(token_lines p = {}) : token_group(token_types::mblist, std::move(p)) {}
    token_types get_type() const noexcept override { return token_types::mblist; }
    bool dump(std::ostream& os) const override;
};

class token_lblist final : public token_group {
public:
    explicit token_lblist(token_lines p = {}) : token_group(token_types::lblist, std::move(p)) {}
    token_types get_type() const noexcept override { return token_types::lblist; }
    bool dump(std::ostream& os) const override;
};

class token_expr final : public token_base {
public:
    expr_tree tree;
    token_expr() noexcept : token_base(token_types::expr) {}
    explicit token_expr(const expr_tree& t) : token_base(token_types::expr), tree(t) {}
    token_types get_type() const noexcept override { return token_types::expr; }
    bool dump(std::ostream& os) const override;
};

// A list of expression trees (arguments, array elements, comma list).
class token_tree_list : public token_base {
public:
    expr_list trees;

protected:
    explicit token_tree_list(token_types k, expr_list t = {}) : token_base(k), trees(std::move(t)) {}

    void dump_items(std::ostream& os) const;
};

class token_arglist final : public token_tree_list {
public:
    explicit token_arglist(expr_list t = {}) : token_tree_list(token_types::arglist, std::move(t)) {}
    token_types get_type() const noexcept override { return token_types::arglist; }
    bool dump(std::ostream& os) const override;
};

class token_array final : public token_tree_list {
public:
    explicit token_array(expr_list t = {}) : token_tree_list(token_types::array, std::move(t)) {}
    token_types get_type() const noexcept override { return token_types::array; }
    bool dump(std::ostream& os) const override;
};

class token_parallel final : public token_tree_list {
public:
    explicit token_parallel(expr_list t = {}) : token_tree_list(token_types::parallel, std::move(t)) {}
    token_types get_type() const noexcept override { return token_types::parallel; }
    bool dump(std::ostream& os) const override;
};

}  // namespace qx

namespace qx {
static_assert(sizeof(token_base) == 24);
static_assert(sizeof(token_signal) == 24);
static_assert(sizeof(token_value) == 32);
}  // namespace qx

namespace qx_impl {
// An expression tree held as a script value.
template <>
struct value_rules<qx::expr_tree> {
    static constexpr const char* name = "qx::expression";
};
}  // namespace qx_impl
