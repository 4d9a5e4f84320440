// The comparator of the array and list sorts: a callable called with the two
// elements, or a bound method called with its object first; true means the
// first element comes first. What it is is looked at on the first comparison
// only, so a sort of fewer than two elements accepts anything.
#pragma once
#include <functional>
#include <memory>
#include <utility>

#include "quenscript/any.h"
#include "quenscript/value_types.h"

namespace qx {
class function;
class pair_call;
}

namespace qx_impl {

class comparator {
public:
    explicit comparator(any f);
    ~comparator();

    // "Invoke non-callable object." for anything but a callable or bound method;
    // E0006 when the answer is not a boolean.
    bool operator()(const any& x, const any& y);

private:
    void resolve();

    any f_;
    // A copy of the callable's function: the comparator may assign to the
    // variable that held it while the sort runs.
    std::function<any(qx::args_type&)> call_;
    // The script function inside call_, when it is one: called without the
    // std::function layers (call_ keeps it alive).
    const qx::function* script_ = nullptr;
    // The calls of script_ with the two elements, when it is not a bound method.
    std::unique_ptr<qx::pair_call> pair_;
    any object_;  // a bound method's object
    bool bound_ = false;
    bool resolved_ = false;
    qx::args_type args_;
};

}  // namespace qx_impl
