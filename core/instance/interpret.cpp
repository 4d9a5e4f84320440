// Running the top-level statements of a program.
#include "instance/instance.h"
#include "quenscript/errors.h"
#include "statement/statement.h"

namespace qx {

void instance_type::interpret() {
    // By index: running code may compile more into other instances, never into this list.
    for (std::size_t i = 0; i < statements.size(); ++i) {
        try {
            statements[i]->run();
        } catch (const lang_error& e) {
            throw fatal_error("Uncaught exception: " + e.message);
        }
        // A break or continue outside every loop ends here instead of cutting
        // short the statement lists that run later.
        break_flag = false;
        continue_flag = false;
    }
}

void instance_type::clear_context() noexcept {
    scope_slot& slot = *external_stack_slot;
    scope_stack* stack = slot.get();
    if (!stack) return;
    domain_manager::drop_scopes(*stack);
    slot = nullptr;
}

}  // namespace qx
