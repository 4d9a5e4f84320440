// A script function called again and again by native code with two arguments
// it lends, answering a boolean: a sort's comparator. Each call is the call
// f(a, b) as the function's own routine makes it (the same frame, the
// parameters sharing the arguments' records), only without an argument vector;
// a lambda whose body is a condition the compiled forms take answers through
// that form, within the same frame, and through its general evaluation
// wherever the form does not fit what it meets.
#pragma once
#include <cstdint>
#include <memory>

#include "quenscript/any.h"

namespace qx {

class function;
namespace compiled {
class test;
}

class pair_call {
public:
    explicit pair_call(const function* f);
    pair_call(const pair_call&) = delete;
    pair_call& operator=(const pair_call&) = delete;
    ~pair_call();

    // 1 or 0: the body's boolean answer; -1: the call's value is in out.
    int operator()(const qx_impl::any& a, const qx_impl::any& b, qx_impl::any& out);

private:
    // Calls before the body's form is made: a short sort never pays for it.
    static constexpr std::uint32_t form_after = 8;

    const function* f_;
    std::unique_ptr<compiled::test> form_;
    std::uint32_t calls_ = 0;
    // Whether the function may ever take a form.
    bool formable_ = false;
};

}  // namespace qx
