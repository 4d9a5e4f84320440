// The compiler of one context, built on its lexer.
#pragma once
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "compiler/fold_host.h"
#include "compiler/folded_arrays.h"
#include "compiler/name_sets.h"
#include "compiler/qsym.h"
#include "compiler/keyword_matcher.h"
#include "compiler/normaliser/lambda.h"
#include "lexer/charset.h"
#include "lexer/lexer.h"
#include "lexer/tokens.h"
#include "lexer/tree.h"
#include "lexer/vocabulary.h"
#include "quenscript/any.h"
#include "quenscript/hash_map.h"

namespace qx {

class context_type;
class name_space;

class compiler_type : public lexer_type {
public:
    bool in_lambda_args = false;
    bool suspend_optimizer = false;
    std::shared_ptr<context_type> context;
    // The grammar's keyword matcher, shared with the translator that owns the rules.
    std::shared_ptr<const keyword_matcher> keywords;
    // Makes the function value of a lambda; set with the grammar.
    lambda_maker make_lambda = nullptr;
    flat_hash_map<std::string, std::shared_ptr<name_space>> import_cache;
    // The contexts of the packages and scripts imported through this compiler,
    // released with the program.
    std::vector<std::shared_ptr<context_type>> imported_contexts;
    flat_hash_map<std::string, qsym_info> line_maps;
    bool disable_optimizer = false;
    // When set, a line whose whole expression is one value makes no statement.
    bool ignore_constant_lines = true;

    compiler_type() = default;
    explicit compiler_type(std::shared_ptr<context_type> ctx) : context(std::move(ctx)) {}
    compiler_type(const compiler_type&) = delete;
    compiler_type& operator=(const compiler_type&) = delete;

    // --- token lines and single lines -----------------------------------------
    // Cuts a token sequence into statement lines, marking keywords on the way.
    void process_token_buff(token_line& tokens, token_lines& lines);
    // One source line into finished token lines, ready for match and translate
    // (not raw); lines must be empty on entry.
    void build_line(const char_buff& text, token_lines& lines, std::uint64_t line_num, charset cs);

    // --- qSYM ---------------------------------------------------------------
    void import_qsym(const std::string& key, const std::string& path);

    // --- bracket grouping (grouping.cpp) ------------------------------------
    void process_empty_brackets(token_line& line);
    void process_brackets(token_line& line);
    void kill_brackets(token_line& line, std::uint64_t line_number);

    // --- expression parser (parser.cpp) -------------------------------------
    static std::int32_t signal_level_of(const token_base* t);
    void split_token(const token_line& run, token_line& operators, token_line& operands);
    void build_tree(expr_tree& tree, token_line& operators, token_line& operands);
    // Builds, normalises and (unless switched off) optimizes the tree of a run.
    void gen_tree(expr_tree& tree, const token_line& run);
    // Collapses every run between keywords and endlines into one expression token.
    void kill_expr(token_line& line);
    // Constant folding of a freshly normalised tree (parser.cpp).
    void optimize(expr_tree& tree);

    // Whether gen_tree folds the trees it builds now.
    bool folds() const noexcept;
    // Marks the trees of a group or list that gen_tree has just built (settled.h).
    void settle(const token_expr* group);
    void settle(const token_tree_list* list, bool folded);

    // --- constant folding (optimizer.cpp) -----------------------------------
    enum class optm_type : std::uint8_t { normal = 0, fold_namespaces = 1 };
    void opt_expr(expr_tree& tree, expr_tree::iterator it, optm_type mode);
    // shadow: the copy of this subtree that an enclosing member access keeps to
    // restore its left operand from, or null.
    void opt_expr(expr_tree& tree, expr_tree::iterator it, optm_type mode, const expr_tree::node* shadow);
    // Identifiers of script namespaces left unfolded since the line began: while
    // there are none, folding namespaces too changes nothing in a folded tree.
    std::size_t namespace_declines = 0;
    // Arrays folded from literals in the current line.
    folded_arrays folded;
    bool may_skip_folded(optm_type mode) const noexcept {
        return mode == optm_type::normal || namespace_declines == 0;
    }
    void fold_call(expr_tree::node* n);
    void fold_array(expr_tree& tree, expr_tree::node* n, optm_type mode);

    // --- tree normaliser (normaliser/) --------------------------------------
    enum class trim_type : std::uint8_t { normal, keep_groups, keep_names };
    void trim_expr(expr_tree& tree, expr_tree::iterator it, trim_type mode);
    static bool find_id_ref(expr_tree::iterator it, const std::string& name);
    static void try_fix_this_deduction(expr_tree::iterator it);

    // --- entry points (build_expr.cpp) --------------------------------------
    // Compiles one expression text (no keywords, no endline) into tree.
    void build_expr(const char_buff& text, expr_tree& tree, charset cs);

    // --- compile-time names and folding -------------------------------------
    // One set of declared names per open block.
    name_sets names;
    // The evaluator that folds for this compiler: its home instance, while it lives.
    fold_host* folder = nullptr;
    // Without an evaluator nothing folds, and the normaliser neither checks nor
    // records declarations.
    bool attached() const noexcept { return folder != nullptr; }

    // Shape checks of definitions (definitions.cpp); reg declares the names in
    // the innermost name set, constant asks for folded initial values.
    void check_define_var(expr_tree::iterator it, bool reg, bool constant);
    void check_define_structured_binding(expr_tree::iterator it, bool reg);
    void check_declar_var(expr_tree::iterator it, bool reg);
};

}  // namespace qx
