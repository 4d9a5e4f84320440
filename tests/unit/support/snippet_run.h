// One expression evaluated after a program ran, in a fresh context: for the
// tables that run a shortcut and the general path each on its own program and
// compare what they leave behind.
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "instance/gc.h"
#include "instance/instance.h"
#include "quenscript/value.h"
#include "runtime/context.h"
#include "type_ext/create_context.h"

namespace qx_test {

// The temporary mark and the protection level of a value.
inline std::string marks(const qx::any& v) {
    if (!v.content) return "none";
    std::ostringstream os;
    os << v.content->is_rvalue << v.content->protect_level;
    return os.str();
}

// Runs program, then evaluates source through how; the text how gives, or the
// text of the error raised (a script exception as "lang_error: <message>").
// After that, report reads the program's variables into the returned text.
inline std::string run_snippet(const char* program, const std::string& source, bool optimize,
                               const std::function<std::string(qx::runtime_type&, const qx::expr_tree&)>& how,
                               const std::function<void(qx::domain_manager&, std::ostream&)>& report) {
    std::shared_ptr<qx::context_type> ctx = qx::create_context({});
    std::istringstream in(program);
    ctx->instance->compile(in);
    ctx->instance->interpret();
    ctx->compiler->disable_optimizer = !optimize;
    std::string answer;
    try {
        qx::expr_tree tree;
        std::deque<char> buf(source.begin(), source.end());
        ctx->compiler->build_expr(buf, tree, qx::charset::utf8);
        answer = how(*ctx->instance, tree);
    } catch (const std::exception& e) {
        answer = e.what();
    } catch (const qx::lang_error& e) {
        answer = "lang_error: " + e.message;
    }
    std::ostringstream os;
    os << answer;
    report(ctx->instance->scopes, os);
    // The context and its instance hold each other: the run is over, so they are
    // taken apart here rather than left to the end of the process.
    qx::collect_garbage(ctx);
    return os.str();
}

// How a table of path tests runs an expression: as a value or as a statement whose
// value is dropped, each through the test's general path (the operator on handles)
// or as the evaluator runs it.
enum class path_mode { general, value, general_dropped, dropped };

// The text a path test compares: the answer of a condition, "dropped" for a
// statement, else the value and its marks. general is the test's general path.
inline std::string path_answer(qx::runtime_type& rt, const qx::expr_tree& tree, path_mode how, bool condition,
                               const std::function<qx::any(qx::runtime_type&, const qx::expr_tree&)>& general) {
    if (condition) {
        const bool answer = how == path_mode::value || how == path_mode::dropped
                                ? rt.eval_condition(tree.root)
                                : general(rt, tree).const_val<bool>();
        return answer ? "true" : "false";
    }
    if (how == path_mode::dropped || how == path_mode::general_dropped) {
        if (how == path_mode::dropped)
            rt.eval_discarded(tree.root);
        else
            general(rt, tree);
        return "dropped";
    }
    const qx::any v = how == path_mode::value ? rt.parse_expr(tree.root) : general(rt, tree);
    return v.to_string() + " " + marks(v);
}

}  // namespace qx_test
