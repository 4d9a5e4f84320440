// class returning: a function body compiled so that its returns hand their
// value straight back to the call.
//
// A return at the body's own level, or inside ifs (with or without else) at
// that level, ends the run with its value, without the call's return slot and
// flag. Every other statement runs as a compiled body runs it
// (pass.h); a return inside a loop or a try still leaves its value in the slot
// with the flag set. Events are polled, the step hook called and errors
// positioned as the statement list run does, statement by statement.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "quenscript/any.h"
#include "runtime/runtime.h"
#include "statement/compiled/body.h"
#include "statement/statement.h"

namespace qx::compiled {

class returning {
public:
    // ctx: the function's context; a statement of another runs its own run_impl.
    returning(const statement_list& list, const context_type* ctx);
    returning(const returning&) = delete;
    returning& operator=(const returning&) = delete;
    ~returning();

    // The body run in its call's frame: true with out set when a return handed
    // its value back; false when the body ran off its end or a return left its
    // value in the call's slot (the return flag says which). As the call's
    // statement loop, only the return flag ends the body early: a stray break
    // or continue leaves its flag set and the next statement runs. out is
    // empty on entry. Inline: the call goes straight to the body's routine.
    bool run(runtime_type& inst, qx_impl::any& out) const { return whole(steps, inst, out); }

    // How a step runs: as a compiled body's entry, as a return handing its
    // value, or as an if whose then part is a lone return (handed), or whose
    // parts are lists run this way. if_integer_return: such an if whose
    // condition compares a name with an integer constant (n < 2), an integer
    // name compared here.
    enum class how : std::uint8_t { entry, return_, if_return, if_, ifelse, if_integer_return };
    struct step {
        const body::entry* e;
        const returning* then;   // how::if_, how::ifelse
        const returning* other;  // how::ifelse
        const body::entry* lone; // how::if_return: the then part's return
        how run;
        // how::if_integer_return: the return is of the name compared.
        bool returns_name;
        // A return after definitions only: the layouts before the first of
        // them and after the last, once their links were found to chain.
        mutable scope_identity chain_from = 0;
        mutable scope_identity chain_to = 0;
    };

    // A list nested in an if: stops once any flag is set, as a body's list does.
    bool run_nested(runtime_type& inst, qx_impl::any& out) const;

    // How the body runs: its steps in order; or, for a body of two steps, an
    // if_integer_return and a return of "+", "-" or "*" (the shape of a
    // recursive body), or a statement and a return, those two as the steps
    // run them, without their loop.
    using whole_fn = bool (*)(const std::vector<step>&, runtime_type&, qx_impl::any&);

private:
    whole_fn whole;
    body entries;
    std::vector<step> steps;
    std::vector<std::unique_ptr<returning>> parts;
};

}  // namespace qx::compiled
