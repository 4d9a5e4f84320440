// Compact text of token lines and expression trees for test tables:
//   a + b        +(a, b)         an empty operand prints as _, a missing child as ~
//   -x           neg(_, x)       markers print by name: call access lambda vardef
//                                varchk varprt neg deref bind
//   f(1, x)      call(f, args[1; x])     {1, 2}  {1; 2}     a, b   par[a; b]
//   (a + b)      (+(a, b))       "s"  a string value       ...v  vargs v
#pragma once
#include <string>

#include "compiler/compiler.h"
#include "quenscript/value.h"

namespace qx_test {

using namespace qx;

inline std::string signal_text(signal_types s) {
    switch (s) {
    case signal_types::fcall: return "call";
    case signal_types::access: return "access";
    case signal_types::lambda: return "lambda";
    case signal_types::vardef: return "vardef";
    case signal_types::varchk: return "varchk";
    case signal_types::varprt: return "varprt";
    case signal_types::minus: return "neg";
    case signal_types::escape: return "deref";
    case signal_types::bind: return "bind";
    default: return compiler_type::signal_dump_text(s);
    }
}

std::string print(const expr_tree::node* n);
std::string print(const token_line& line);

inline std::string print_trees(const expr_list& trees) {
    std::string out;
    for (const expr_tree& t : trees) {
        if (!out.empty()) out += "; ";
        out += print(t.root);
    }
    return out;
}

inline std::string print(const token_base* t) {
    if (!t) return "_";
    switch (t->get_type()) {
    case token_types::endline: return "$";
    case token_types::action: return "kw";
    case token_types::signal: return signal_text(static_cast<const token_signal*>(t)->signal);
    case token_types::id: return static_cast<const token_id*>(t)->id.name;
    case token_types::vargs: return "vargs " + static_cast<const token_vargs*>(t)->name;
    case token_types::expand: return "expand[" + print(static_cast<const token_expand*>(t)->tree.root) + "]";
    case token_types::value: {
        const qx_impl::any& v = static_cast<const token_value*>(t)->data;
        if (v.is<std::string>()) return '"' + v.unsafe_val<std::string>() + '"';
        return v.has_value() ? v.to_string() : "null";
    }
    case token_types::literal: {
        auto* l = static_cast<const token_literal*>(t);
        return '"' + l->literal + '"' + l->suffix;
    }
    case token_types::sblist:
    case token_types::mblist:
    case token_types::lblist: {
        auto* g = static_cast<const token_group*>(t);
        std::string out = t->get_type() == token_types::sblist ? "sb[" : t->get_type() == token_types::mblist ? "mb[" : "lb[";
        for (std::size_t i = 0; i < g->parts.size(); ++i) out += (i ? " | " : "") + print(g->parts[i]);
        return out + "]";
    }
    case token_types::expr: return "(" + print(static_cast<const token_expr*>(t)->tree.root) + ")";
    case token_types::arglist: return "args[" + print_trees(static_cast<const token_arglist*>(t)->trees) + "]";
    case token_types::array: return "{" + print_trees(static_cast<const token_array*>(t)->trees) + "}";
    case token_types::parallel: return "par[" + print_trees(static_cast<const token_parallel*>(t)->trees) + "]";
    default: return "?";
    }
}

inline std::string print(const expr_tree::node* n) {
    if (!n) return "~";
    std::string out = print(n->data);
    // Like the dump: only signals (and empty nodes) show what hangs below them.
    if (n->data && n->data->get_type() != token_types::signal) return out;
    if (!n->left && !n->right) return out;
    return out + "(" + print(n->left) + ", " + print(n->right) + ")";
}

inline std::string print(const token_line& line) {
    std::string out;
    for (const token_base* t : line) {
        if (!out.empty()) out += ' ';
        out += print(t);
    }
    return out;
}

}  // namespace qx_test
