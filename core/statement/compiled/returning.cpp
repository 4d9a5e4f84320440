#include "statement/compiled/returning.h"

#include "quenscript/stack_guard.h"
#include "statement/compiled/pass.h"
#include "statement/control/block.h"
#include "statement/control/runner.h"

// Built once per core flavour: the steps call the step hook under QX_DEBUGGER_HOOKS.
namespace qx::compiled {

namespace {

// The statement's poll and step hook, as run_entry gives them.
[[gnu::always_inline]] inline void enter(const body::entry& e) {
    current_process->poll_event();
#ifdef QX_DEBUGGER_HOOKS
    if (step_hook_armed.load(std::memory_order_relaxed)) [[unlikely]]
        qx_debugger_step_callback(e.src);
#else
    (void)e;
#endif
}

// What a return's run_entry does, its value into out instead of the slot: in
// a function body the call's frame is there, so it cannot be missing.
[[gnu::always_inline]] inline void hand(const body::entry& e, runtime_type& inst, qx_impl::any& out) {
    try {
        enter(e);
        out = (*e.value)(inst);
    } catch (const std::exception& ex) {
        e.src->rethrow_positioned(ex);
    }
}

// A part of an if, in the scope of its own that it pushes when scoped.
[[gnu::always_inline]] inline bool run_part(const returning& part, bool scoped, runtime_type& inst,
                                            qx_impl::any& out) {
    if (!scoped) return part.run_nested(inst, out);
    qx_impl::scope_guard scope(inst.scopes);
    return part.run_nested(inst, out);
}

// The steps in order; Top: the body's own level, which only a return ends.
template <bool Top>
[[gnu::always_inline]] inline bool run_steps(const std::vector<returning::step>& steps, runtime_type& inst,
                                             qx_impl::any& out) {
    using how = returning::how;
    for (const returning::step& s : steps) {
        const body::entry& e = *s.e;
        switch (s.run) {
            case how::entry:
                run_entry(e, inst);
                break;
            case how::return_:
                hand(e, inst, out);
                return true;
            case how::if_return:
                // What run_if does for a then part of one return; the if's
                // errors are positioned at it.
                try {
                    enter(e);
                    if (!(*e.cond)(inst)) break;
                } catch (const std::exception& ex) {
                    e.src->rethrow_positioned(ex);
                }
                hand(*s.lone, inst, out);
                return true;
            case how::if_:
                try {
                    enter(e);
                    if (!(*e.cond)(inst)) break;
                    qx_impl::check_stack();
                    if (run_part(*s.then, e.scoped, inst, out)) return true;
                } catch (const std::exception& ex) {
                    e.src->rethrow_positioned(ex);
                }
                break;
            case how::ifelse:
                try {
                    enter(e);
                    qx_impl::check_stack();
                    if (run_part((*e.cond)(inst) ? *s.then : *s.other, e.scoped, inst, out)) return true;
                } catch (const std::exception& ex) {
                    e.src->rethrow_positioned(ex);
                }
                break;
        }
        if constexpr (Top) {
            if (inst.return_flag) [[unlikely]]
                return false;
        } else {
            if (inst.return_flag || inst.break_flag || inst.continue_flag) [[unlikely]]
                return false;
        }
    }
    return false;
}

// True when a step of steps may hand a value back.
bool hands(const std::vector<returning::step>& steps) {
    for (const returning::step& s : steps)
        if (s.run != returning::how::entry) return true;
    return false;
}

}  // namespace

returning::returning(const statement_list& list, const context_type* ctx) : entries(list, ctx) {
    steps.reserve(entries.list().size());
    auto keep = [&](std::unique_ptr<returning> p) {
        parts.push_back(std::move(p));
        return parts.back().get();
    };
    for (const body::entry& e : entries.list()) {
        step s{&e, nullptr, nullptr, nullptr, how::entry};
        if (e.run == body::how::return_) {
            s.run = how::return_;
        } else if (e.run == body::how::if_) {
            const auto& then = e.then->list();
            if (!e.scoped && then.size() == 1 && then[0].run == body::how::return_) {
                s.lone = &then[0];
                s.run = how::if_return;
            } else if (auto t = std::make_unique<returning>(static_cast<const statement_if*>(e.src)->body, ctx);
                       hands(t->steps)) {
                s.then = keep(std::move(t));
                s.run = how::if_;
            }
        } else if (e.run == body::how::ifelse) {
            // Both parts run this way when either may hand a value back.
            const auto* y = static_cast<const statement_ifelse*>(e.src);
            auto t = std::make_unique<returning>(y->then_part, ctx);
            auto o = std::make_unique<returning>(y->else_part, ctx);
            if (hands(t->steps) || hands(o->steps)) {
                s.then = keep(std::move(t));
                s.other = keep(std::move(o));
                s.run = how::ifelse;
            }
        }
        steps.push_back(s);
    }
}

returning::~returning() = default;

bool returning::run(runtime_type& inst, qx_impl::any& out) const { return run_steps<true>(steps, inst, out); }

bool returning::run_nested(runtime_type& inst, qx_impl::any& out) const {
    return run_steps<false>(steps, inst, out);
}

}  // namespace qx::compiled
