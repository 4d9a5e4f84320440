// The compiled program of one context. Its head is the expression evaluator
// (string-literal table and scope manager); the statements follow.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>

#include "runtime/runtime.h"

namespace qx {

class context_type;
class statement_base;

class instance_type : public runtime_type {
public:
    using scope_stack = domain_manager::scope_stack;

    std::deque<statement_base*> statements;
    // A fiber or an asynchronous task installs its own stack of scopes here.
    scope_stack* external_stack = nullptr;
    // Where this instance reads its external stack: its own field, or for a
    // subcontext the parent instance's.
    scope_stack** external_stack_slot;
    bool return_flag = false;
    bool break_flag = false;
    bool continue_flag = false;
    std::shared_ptr<context_type> context;

    // The scope manager keeps a reference to the slot for its whole life, so a
    // subcontext's instance must not outlive its parent's instance.
    instance_type(std::shared_ptr<context_type> ctx, std::uint64_t stack_size)
        : runtime_type(external_stack, stack_size), external_stack_slot(&external_stack), context(std::move(ctx)) {}
    instance_type(std::shared_ptr<context_type> ctx, scope_stack** slot, std::uint64_t stack_size)
        : runtime_type(*slot, stack_size), external_stack_slot(slot), context(std::move(ctx)) {}
    instance_type(const instance_type&) = delete;
    instance_type& operator=(const instance_type&) = delete;
};

}  // namespace qx
