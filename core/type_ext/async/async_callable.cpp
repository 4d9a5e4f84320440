/*
 * Runs a native callable on private copies of its arguments and hands back its value or its error
 * as a task_result.
 */
#include <utility>

#include "quenscript/helpers.h"
#include "type_ext/async/task.h"

namespace qx_impl::runtime_qx_ext {

bool is_native_callable(const qx::callable& c) {
    const qx::function* f = script_function_of(c);
    return !f || f->mCall == qx::function::call_el;
}

async_callable::async_callable(const qx::callable& c, qx::args_type args)
    : function(c.func), arguments(std::move(args)) {
    // Script functions stop here unless their call routine is call_el, before any argument is
    // copied.
    if (!is_native_callable(c)) throw qx::lang_error("Invoke non-parallelizable object.");
    // The worker must see nothing the caller's values share.
    for (any& a : arguments) qx::copy_no_return(a);
}

task_result async_callable::call() {
    task_result r;
    try {
        r.value = function(arguments);
    } catch (...) {
        // A failed call yields a null pointer as value, with the exception kept beside it.
        r.value = qx::make_null_pointer();
        r.error = std::current_exception();
    }
    return r;
}

}  // namespace qx_impl::runtime_qx_ext
