#include "quenscript/invoke.h"

#include <utility>

#include "quenscript/errors.h"
#include "quenscript/value_types.h"

namespace qx {

namespace {

// The handles of f and of a bound method's callable are held for the whole call,
// and so is the callable's holder, so a callee that rebinds or assigns the member
// it was called through cannot free itself.
template <class... A>
any invoke(const any& f, A&&... a) {
    if (f.is<callable>()) {
        args_type args{std::forward<A>(a)...};
        return run_callable(f, args);
    }
    if (f.is<object_method>()) {
        const object_method& m = f.unsafe_val<object_method>();
        const any method = m.method;
        args_type args{m.object, std::forward<A>(a)...};
        method.const_val<callable>();
        return run_callable(method, args);
    }
    throw runtime_error("Invoke non-callable object.");
}

}  // namespace

any invoke_callable_1(any f, any a) { return invoke(f, std::move(a)); }

any invoke_callable_2(any f, any a, any b) { return invoke(f, std::move(a), std::move(b)); }

}  // namespace qx
