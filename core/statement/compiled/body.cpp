#include "statement/compiled/body.h"

#include "quenscript/stack_guard.h"
#include "runtime/context.h"
#include "statement/compiled/define.h"
#include "statement/compiled/forms.h"
#include "statement/compiled/pass.h"
#include "statement/compiled/result.h"
#include "statement/control/block.h"
#include "statement/control/runner.h"
#include "statement/definitions.h"
#include "statement/expression.h"
#include "statement/function/definition.h"

// Built once per core flavour: pass.h calls the step hook under QX_DEBUGGER_HOOKS.
namespace qx::compiled {

body::body(const statement_list& list, const context_type* ctx) {
    entries.reserve(list.size());
    for (statement_base* s : list) {
        entry e{s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, how::general, false};
        if (!tree_walk_only() && s->context.get() == ctx) {
            if (auto* x = dynamic_cast<statement_expression*>(s)) {
                e.form = &x->form.get(x->tree.root);
                e.run = how::line;
            } else if (auto* y = dynamic_cast<statement_if*>(s)) {
                // What its run_in reaches through its lazy forms, at hand.
                e.cond = &y->test.get(y->condition.root);
                e.then = &y->then_body.get(y->body, ctx);
                e.scoped = y->scoped;
                if (!e.scoped) e.single = e.then->single_line();
                e.run = how::if_;
            } else if (auto* z = dynamic_cast<statement_ifelse*>(s)) {
                e.cond = &z->test.get(z->condition.root);
                e.then = &z->then_body.get(z->then_part, ctx);
                e.other = &z->else_body.get(z->else_part, ctx);
                e.scoped = z->scoped;
                e.run = how::ifelse;
            } else if (auto* r = dynamic_cast<statement_return*>(s)) {
                results.push_back(std::make_unique<result>(r->mTree.root));
                e.value = results.back().get();
                e.run = how::return_;
            } else if (auto* v = dynamic_cast<statement_var*>(s)) {
                e.def = &v->form.get(*v);
                e.run = how::define;
            }
        }
        entries.push_back(e);
    }
}

// What statement_if::run_in does. A body of one compiled line runs here, one
// frame deeper than the list that ran the if, and sets no flag; a longer body
// is a list one level further in, checked here as the if statement checks.
// Errors are positioned by run_entry, at the if.
void run_if(const body::entry& e, runtime_type& inst) {
    if (!(*e.cond)(inst)) return;
    if (e.single) return run_entry(*e.single, inst);
    qx_impl::check_stack();
    if (!e.scoped) return e.then->run_list(inst);
    qx_impl::scope_guard scope(inst.scopes);
    e.then->run_list(inst);
}

// What statement_ifelse::run_impl does after its step hook.
void run_ifelse(const body::entry& e, runtime_type& inst) {
    qx_impl::check_stack();
    const body& b = (*e.cond)(inst) ? *e.then : *e.other;
    if (!e.scoped) return b.run_list(inst);
    qx_impl::scope_guard scope(inst.scopes);
    b.run_list(inst);
}

body::~body() = default;

bool body::run_pass(runtime_type& inst) const { return run_pass_inline(*this, inst); }

void body::run_list(runtime_type& inst) const {
    for (const entry& e : entries) {
        run_entry(e, inst);
        if (inst.return_flag || inst.break_flag || inst.continue_flag) [[unlikely]]
            return;
    }
}

}  // namespace qx::compiled
