// One expression evaluated after a program ran, in a fresh context: for the
// tables that run a shortcut and the general path each on its own program and
// compare what they leave behind.
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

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
    return os.str();
}

}  // namespace qx_test
