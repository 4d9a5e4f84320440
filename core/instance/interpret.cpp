// Running the top-level statements of a program.
#include "instance/instance.h"
#include "quenscript/errors.h"
#include "quenscript/process.h"
#include "statement/statement.h"

namespace qx {

void instance_type::interpret() {
    // By index: running code may compile more into other instances, never into this list.
    for (std::size_t i = 0; i < statements.size(); ++i) {
        statement_base* s = statements[i];
        try {
            current_process->poll_event();
            s->run_impl();
        } catch (const lang_error& e) {
            throw fatal_error("Uncaught exception: " + e.message);
        } catch (const exception&) {
            throw;
        } catch (const std::exception& e) {
            s->rethrow_positioned(e);
        }
        // A break or continue outside every loop ends here instead of cutting
        // short the statement lists that run later.
        break_flag = false;
        continue_flag = false;
    }
}

void instance_type::clear_context() noexcept {
    scope_stack*& stack = *external_stack_slot;
    if (!stack) return;
    while (!stack->empty()) {
        // Finalizers that run while a scope empties may bind in it again.
        while (stack->back().size() != 0) stack->back().clear();
        stack->pop_back();
    }
    stack = nullptr;
}

}  // namespace qx
