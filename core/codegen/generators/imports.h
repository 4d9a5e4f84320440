// Generators of import, import-as, using and package lines. The first three do
// their work in preprocess, while the program compiles, and keep the statement
// each line made until the translator asks for that line's statement.
#pragma once
#include "codegen/generators/control_common.h"
#include "quenscript/any.h"
#include "quenscript/hash_map.h"

namespace qx {

namespace qx_impl_imports {
// Statements made by preprocess, by the expression token of their line. Keyed by
// line rather than queued, so that a compile that failed half way, or a package
// compiled in the middle of its importer's block, never hands a statement to
// another line.
class prepared_statements {
public:
    void put(const token_lines& lines, statement_base* s);
    // The line's statement, or null when preprocess has not run for it.
    statement_base* take(const token_lines& lines);

private:
    flat_hash_map<const token_base*, statement_base*> by_line;
};
}  // namespace qx_impl_imports

class method_import final : public qx_impl::line_method<statement_types::import_> {
public:
    void preprocess(const context_ref& ctx, token_lines& lines) override;
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;

private:
    qx_impl_imports::prepared_statements prepared;
};

class method_import_as final : public qx_impl::line_method<statement_types::import_> {
public:
    void preprocess(const context_ref& ctx, token_lines& lines) override;
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
    // The value a dotted import path designates.
    static qx_impl::any get_namespace(const context_ref& ctx, expr_tree::iterator it);

private:
    qx_impl_imports::prepared_statements prepared;
};

class method_involve final : public qx_impl::line_method<statement_types::involve> {
public:
    void preprocess(const context_ref& ctx, token_lines& lines) override;
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;

private:
    qx_impl_imports::prepared_statements prepared;
};

// Records the program's package name; makes no statement.
class method_package final : public method_base {
public:
    method_types get_type() const noexcept override { return method_types::immediate; }
    statement_types get_target_type() const noexcept override { return statement_types::package; }
    statement_base* translate(const context_ref& ctx, token_lines& lines) override;
};

}  // namespace qx
