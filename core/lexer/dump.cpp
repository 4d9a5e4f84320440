// Dump text of tokens and expression trees: one line per expression.
#include <ostream>

#include "lexer/lexer.h"
#include "quenscript/stack_guard.h"
#include "quenscript/value.h"

namespace qx {

namespace {

// Shared by strings and single characters, so both show an escaped character the same way.
void write_escaped(std::ostream& os, char c) {
    auto it = token_value::escape_char.find(c);
    if (it != token_value::escape_char.end())
        os << '\\' << it->second;
    else
        os << c;
}

}  // namespace

// The result steers dump_expr: false lets it go on to the node's leaves, true ends the node here.
bool token_endline::dump(std::ostream& os) const {
    os << "< Endline >";
    return false;
}

bool token_action::dump(std::ostream& os) const {
    os << "< Action >";
    return false;
}

// Returns false because an operator's operands hang below it as leaves and still have to be
// printed.
bool token_signal::dump(std::ostream& os) const {
    os << "< Signal = \"" << lexer_type::signal_dump_text(signal) << "\" >";
    return false;
}

bool token_id::dump(std::ostream& os) const {
    os << "< ID = \"" << id.name << "\" >";
    return true;
}

bool token_vargs::dump(std::ostream& os) const {
    os << "< Variable Arguments List, ID = \"" << name << "\" >";
    return true;
}

// The nested tree goes back through dump_expr, so each level of nesting passes its stack check
// too.
bool token_expand::dump(std::ostream& os) const {
    os << "< ExpandExpression = ";
    lexer_type::dump_expr(tree.begin(), os);
    os << " >";
    return true;
}

// The type tests come first because unsafe_val relies on them, and the empty value is caught
// before to_string is asked for a text.
bool token_value::dump(std::ostream& os) const {
    os << "< Value = ";
    if (data.is<std::string>()) {
        os << '"';
        for (char c : data.unsafe_val<std::string>()) write_escaped(os, c);
        os << '"';
    } else if (data.is<char>()) {
        os << '\'';
        write_escaped(os, data.unsafe_val<char>());
        os << '\'';
    } else if (!data.has_value()) {
        os << "Null";
    } else {
        os << data.to_string();
    }
    os << ">";
    return true;
}

bool token_literal::dump(std::ostream& os) const {
    os << "< Literal = \"" << literal << "\"" << suffix << " >";
    return true;
}

// Bracket groups show only their kind; the parts they hold are not written.
bool token_sblist::dump(std::ostream& os) const {
    os << "< Small Bracket >";
    return false;
}

bool token_mblist::dump(std::ostream& os) const {
    os << "< Middle Bracket >";
    return false;
}

bool token_lblist::dump(std::ostream& os) const {
    os << "< Large Bracket >";
    return false;
}

bool token_expr::dump(std::ostream& os) const {
    os << "< ChildExpression = ";
    lexer_type::dump_expr(tree.begin(), os);
    os << " >";
    return true;
}

// Finishes what the caller began: the caller writes the heading and the opening brace, this writes
// the items and closes both. An empty argument list gives < ArgumentList = {} >.
void token_tree_list::dump_items(std::ostream& os) const {
    for (const expr_tree& t : trees) {
        os << "< ChildExpression: ";
        lexer_type::dump_expr(t.begin(), os);
        os << " >";
    }
    os << "} >";
}

bool token_arglist::dump(std::ostream& os) const {
    os << "< ArgumentList = {";
    dump_items(os);
    return true;
}

bool token_array::dump(std::ostream& os) const {
    os << "< ArrayList = {";
    dump_items(os);
    return true;
}

bool token_parallel::dump(std::ostream& os) const {
    os << "< ParallelList = {";
    dump_items(os);
    return true;
}

// Prints a node's token, then its left and right subtrees, depth first. An identifier a standing
// alone gives < Tree Node = < ID = "a" > >.
void lexer_type::dump_expr(expr_tree::iterator node, std::ostream& os) {
    if (!node) {
        os << "< Empty Expression >";
        return;
    }
    // Deep trees come from long expressions; the guard keeps the native stack safe.
    qx_impl::check_stack();
    os << "<";
    const expr_tree::node* n = node.get();
    // A node may carry no token; its leaves are then printed without a heading.
    if (n->data) {
        os << " Tree Node = ";
        if (n->data->dump(os)) {
            os << " >";
            return;
        }
    }
    // Missing leaves are skipped here, so the empty text above appears only when a whole tree is
    // empty.
    if (n->left) {
        os << " Left Leaf = ";
        dump_expr(n->left, os);
    }
    if (n->right) {
        os << " Right Leaf = ";
        dump_expr(n->right, os);
    }
    os << " >";
}

}  // namespace qx
