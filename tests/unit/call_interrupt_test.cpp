// Ctrl+C stops a program whose work is all in calls: bodies that are one
// return (named, member and lambda) run no statement that polls on its own,
// so only the call itself can see the interrupt. Each program raises it once
// its run is under way and then recurses through some hundred thousand calls:
// were the calls not to poll, the run would end by itself.
// The frame and scope stacks are back where they were after the interrupt.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "instance/gc.h"
#include "instance/instance.h"
#include "quenscript/cni.h"
#include "quenscript/errors.h"
#include "quenscript/process.h"
#include "runtime/context.h"
#include "statement/compiled/forms.h"
#include "type_ext/create_context.h"

namespace call_interrupt_test {

namespace {

using namespace qx;

struct interrupt_case {
    const char* name;
    const char* program;
};

// Each program calls interrupt() inside a call and then recurses: spin(n)
// makes 2^(n+1) - 1 calls, each answering false; the deep one does it 500
// calls down.
const interrupt_case cases[] = {
    {"named function",
     "function spin(n)\n    return n > 0 && (spin(n - 1) || spin(n - 1))\nend\n"
     "function start(n)\n    return interrupt() == 0 && spin(n)\nend\n"
     "start(16)\n"},
    {"member function",
     "struct walker\n    function spin(n)\n        return n > 0 && (this.spin(n - 1) || this.spin(n - 1))\n"
     "    end\n    function start(n)\n        return interrupt() == 0 && this.spin(n)\n    end\nend\n"
     "var w = new walker\nw.start(16)\n"},
    {"lambda",
     "var spin = [](n) -> n > 0 && (spin(n - 1) || spin(n - 1))\n"
     "var start = [](n) -> interrupt() == 0 && spin(n)\n"
     "start(16)\n"},
    {"guarded sum of two calls",
     "function spin(n)\n    if n < 1\n        return 0\n    end\n    return spin(n - 1) + spin(n - 1)\nend\n"
     "function start(n)\n    return interrupt() == 0 && spin(n)\nend\n"
     "start(16)\n"},
    {"deep recursion",
     "function down(n)\n    return n > 0 && down(n - 1)\nend\n"
     "function spin(n)\n    return n > 0 && (spin(n - 1) || spin(n - 1))\nend\n"
     "function start(n)\n    return n > 0 && start(n - 1) || n == 0 && interrupt() == 0 && !spin(16)\nend\n"
     "start(500)\n"},
};

// Runs the program under a process of its own whose Ctrl+C ends the run, as
// the debugger's does: "interrupt", "ran" or the error; then the depth of the
// frames and scopes left.
std::string run(const std::string& program) {
    process_context local;
    local.sigint_handlers.push_front([](void*) -> bool { throw debugger_marker(debugger_marker::interrupt); });
    process_context* const saved = current_process;
    current_process = &local;
    std::shared_ptr<context_type> ctx = create_context({});
    ctx->instance->scopes.add_var("interrupt", make_cni(
                                                   [] {
                                                       current_process->is_sigint_raised.store(true);
                                                       return numeric(0);
                                                   },
                                                   false));
    const std::size_t scopes_before = ctx->instance->scopes.active().size();
    std::string how;
    try {
        std::istringstream in(program);
        ctx->instance->compile(in);
        ctx->instance->interpret();
        how = "ran";
    } catch (const debugger_marker&) {
        how = "interrupt";
    } catch (const std::exception& e) {
        how = e.what();
    }
    how += " frames " + std::to_string(local.frames.size()) + " scopes " +
           std::to_string(ctx->instance->scopes.active().size() - scopes_before);
    local.is_sigint_raised.store(false);
    collect_garbage(ctx);
    current_process = saved;
    return how;
}

TEST(CallInterrupt, CtrlCStopsAProgramMadeOfCalls) {
    for (const bool tree_walk : {false, true}) {
        compiled::force_tree_walk(tree_walk);
        for (const interrupt_case& c : cases)
            EXPECT_EQ(run(c.program), "interrupt frames 0 scopes 0") << c.name << (tree_walk ? ", tree walk" : "");
    }
    compiled::force_tree_walk(false);
}

}  // namespace

}  // namespace call_interrupt_test
