/*
 * Resolves import, import-as and involve lines while the program compiles, and records package
 * names. Preprocess makes the imported names known at compile time where it can, builds the
 * statement and stores it under its line; translate takes it out again, running preprocess itself
 * when nothing is stored. Each of these generators keeps its own store. A package line has no such
 * step: translate writes the name into the context and returns null.
 */
#include "codegen/generators/imports.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "codegen/generators/line_parts.h"
#include "compiler/compiler.h"
#include "compiler/token_tests.h"
#include "quenscript/errors.h"
#include "quenscript/process.h"
#include "runtime/context.h"
#include "runtime/name_space.h"
#include "runtime/runtime.h"
#include "statement/imports.h"

namespace qx {

using namespace token_tests;

namespace qx_impl_imports {

namespace {
// The address of the token at position 1 identifies the line, so it must stay the same token
// between put and take. A line of one token has no such position and gets the null key.
const token_base* key_of(const token_lines& lines) { return single_line_of(lines).size() > 1 ? lines.front()[1] : nullptr; }
}  // namespace

// A second put for the same line replaces the first statement.
void prepared_statements::put(const token_lines& lines, statement_base* s) { by_line[key_of(lines)] = s; }

statement_base* prepared_statements::take(const token_lines& lines) {
    auto it = by_line.find(key_of(lines));
    if (it == by_line.end()) return nullptr;
    statement_base* s = it->second;
    // Erasing hands each stored statement out once; another take for the same line returns null.
    by_line.erase(it);
    return s;
}

}  // namespace qx_impl_imports

namespace {

using pairs = std::vector<std::pair<std::string, any>>;

// The root token of the expression at position pos: "Null pointer accessed." when missing.
token_base* root_token(const token_lines& lines, std::size_t pos) {
    const expr_tree& tree = expression_at(lines, pos);
    if (!tree.root || !tree.root->data) throw internal_error("Null pointer accessed.");
    return tree.root->data;
}

const char* const wrong_path =
    "Wrong grammar for import-as statement, expect <package name> or <package name>.<namespace id>...";

// The namespace value of a package or module name, imported along the process's path.
any import_by_name(const context_ref& ctx, const std::string& name) {
    return make_namespace(runtime_of(ctx).import(current_process->import_path, name));
}

bool holds_namespace(const any& v) { return v.is<std::shared_ptr<name_space>>(); }

// Takes the line's statement; preprocess runs first when it has not (a line
// translated without the compile-time pass).
template <class Method>
statement_base* take_prepared(Method& m, qx_impl_imports::prepared_statements& prepared, const context_ref& ctx,
                              token_lines& lines) {
    // When nothing is stored, preprocess runs and stores a statement, which the second take then
    // finds. Translating one line twice therefore repeats its compile-time work.
    if (statement_base* s = prepared.take(lines)) return s;
    m.preprocess(ctx, lines);
    return prepared.take(lines);
}

}  // namespace

void method_import::preprocess(const context_ref& ctx, token_lines& lines) {
    token_base* root = root_token(lines, 1);
    pairs bound;
    // Handles one name: the value is bound in the scopes at once, so later lines can compile
    // against it, and is also kept in bound for the statement.
    auto handle = [&](token_base* t) {
        if (!has_kind(t, token_types::id)) throw compile_error("Wrong grammar for import statement, expect <package name>");
        var_id& id = static_cast<token_id*>(t)->id;
        const any v = import_by_name(ctx, id.name);
        compiler_of(ctx).record_constant(v);
        runtime_of(ctx).scopes.add_var_no_return(id, v, false);
        bound.emplace_back(id.name, v);
    };
    // With import a, b the root is a parallel token and one statement gets two pairs; with import
    // a the root itself is the name.
    if (root->get_type() == token_types::parallel) {
        for (const expr_tree& element : elements_of(root)) handle(element.root ? element.root->data : nullptr);
    } else {
        handle(root);
    }
    prepared.put(lines, new statement_import(ctx, line_number_of(lines), std::move(bound)));
}

statement_base* method_import::translate(const context_ref& ctx, token_lines& lines) {
    return take_prepared(*this, prepared, ctx, lines);
}

// Resolves a path from its left end. For a.b.c the root dot first resolves a.b, which in turn
// imports a by name; b is then looked up in a's scope and c in b's. Only the leftmost name is
// imported, and what the last lookup finds need not be a namespace.
any method_import_as::get_namespace(const context_ref& ctx, expr_tree::iterator it) {
    if (!it || !it.data()) return {};
    token_base* t = it.data();
    switch (t->get_type()) {
        case token_types::id: return import_by_name(ctx, static_cast<token_id*>(t)->id.name);
        case token_types::value: {
            // A path the compiler folded already, wholly or on its left.
            const any& v = static_cast<token_value*>(t)->data;
            if (holds_namespace(v)) return v;
            break;
        }
        case token_types::signal: {
            if (!is_signal(t, signal_types::dot)) break;
            const any left = get_namespace(ctx, it.left());
            token_base* right = it.right() ? it.right().data() : nullptr;
            if (!has_kind(right, token_types::id)) throw compile_error(wrong_path);
            if (!holds_namespace(left)) throw compile_error("Access non-namespace object.");
            // ns refers into left, so left has to outlive the lookup.
            const std::shared_ptr<name_space>& ns = left.unsafe_val<std::shared_ptr<name_space>>();
            return ns->scope->get_var(static_cast<token_id*>(right)->id);
        }
        default: break;
    }
    throw compile_error(wrong_path);
}

void method_import_as::preprocess(const context_ref& ctx, token_lines& lines) {
    root_token(lines, 1);  // the path needs a root as much as the alias
    token_base* alias = root_token(lines, 3);
    // The alias is checked before the path is resolved, so a bad alias throws before this line
    // imports anything.
    if (!has_kind(alias, token_types::id))
        throw compile_error("Wrong grammar for import-as statement, expect <id> in alias.");
    const std::string& name = static_cast<token_id*>(alias)->id.name;
    const any v = get_namespace(ctx, expression_at(lines, 1).begin());
    compiler_of(ctx).record_constant(v);
    runtime_of(ctx).scopes.add_var_no_return(name, v, false);
    prepared.put(lines, new statement_import(ctx, line_number_of(lines), pairs{{name, v}}));
}

statement_base* method_import_as::translate(const context_ref& ctx, token_lines& lines) {
    return take_prepared(*this, prepared, ctx, lines);
}

void method_involve::preprocess(const context_ref& ctx, token_lines& lines) {
    const expr_tree& tree = expression_at(lines, 1);
    token_base* root = root_token(lines, 1);
    // Stays false when the root is not yet a value. The statement is then made without
    // compile-time work, and the flag tells it which case it has.
    bool folded = false;
    if (root->get_type() == token_types::value) {
        const any& v = static_cast<token_value*>(root)->data;
        if (!holds_namespace(v)) throw compile_error("Only support involve namespace.");
        const std::shared_ptr<name_space>& ns = v.unsafe_val<std::shared_ptr<name_space>>();
        compiler_type& compiler = compiler_of(ctx);
        for (const auto& [name, index] : ns->scope->entries()) {
            const any& member = ns->scope->slot(index);
            // Declares just the members whose protection level is above zero; a member at level 0
            // is passed over.
            if (member.content && member.content->protect_level > 0) compiler.names.declare(name);
        }
        runtime_of(ctx).involve(ns, false);
        folded = true;
    }
    prepared.put(lines, new statement_involve(ctx, line_number_of(lines), folded, tree));
}

statement_base* method_involve::translate(const context_ref& ctx, token_lines& lines) {
    return take_prepared(*this, prepared, ctx, lines);
}

statement_base* method_package::translate(const context_ref& ctx, token_lines& lines) {
    token_base* root = root_token(lines, 1);
    if (!ctx) throw internal_error("Null pointer accessed.");
    // Once a name is set, a further package line throws, even one that repeats the same name.
    if (!ctx->package_name.empty()) throw compile_error("Redefinition of package: " + ctx->package_name);
    if (!has_kind(root, token_types::id)) throw compile_error("Wrong grammar for package statement, expect <package name>");
    ctx->package_name = static_cast<token_id*>(root)->id.name;
    return nullptr;
}

}  // namespace qx
