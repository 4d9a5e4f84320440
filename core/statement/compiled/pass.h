// run_entry, run_pass_inline, run_if, run_ifelse: one pass over a compiled
// body's entries, inline.
//
// Shared by the body's own runs and by the fused loops (counted.h), so a fused
// loop runs its body exactly as the loop statement's pass runs it.
#pragma once
#include "quenscript/process.h"
#include "statement/compiled/body.h"
#include "statement/compiled/define.h"
#include "statement/compiled/forms.h"
#include "statement/compiled/result.h"
#include "statement/control/runner.h"

namespace qx::compiled {

// What an if and an if ... else do inside a compiled body (body.cpp).
[[gnu::noinline]] void run_if(const body::entry& e, runtime_type& inst);
[[gnu::noinline]] void run_ifelse(const body::entry& e, runtime_type& inst);

// What statement_base::run and statement_expression::run_impl do, without the
// virtual call.
[[gnu::always_inline]] inline void run_entry(const body::entry& e, runtime_type& inst) {
    try {
        current_process->poll_event();
        if (e.run == body::how::general) {
            e.src->run_impl();
            return;
        }
        step_hook(e.src);
        if (e.run == body::how::line) [[likely]]
            (*e.form)(inst);
        else if (e.run == body::how::if_)
            run_if(e, inst);
        else if (e.run == body::how::return_)
            run_return(*e.value, inst);
        else if (e.run == body::how::define)
            (*e.def)(inst);
        else
            run_ifelse(e, inst);
    } catch (const std::exception& ex) {
        e.src->rethrow_positioned(ex);
    }
}

// body::run_pass, inline.
[[gnu::always_inline]] inline bool run_pass_inline(const body& b, runtime_type& inst) {
    for (const body::entry& e : b.list()) {
        run_entry(e, inst);
        if (inst.return_flag || inst.break_flag || inst.continue_flag) [[unlikely]]
            return qx_impl::settle_pass(inst);
    }
    return true;
}

}  // namespace qx::compiled
