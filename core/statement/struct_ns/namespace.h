// Namespace definitions: the body runs in a fresh scope that becomes the namespace.
#pragma once
#include <string>

#include "statement/statement.h"

namespace qx {

class statement_namespace final : public statement_base {
public:
    std::string mName;
    statement_list mBody;

    statement_namespace(std::shared_ptr<context_type> ctx, std::uint64_t line, std::string name,
                        statement_list body)
        : statement_base(std::move(ctx), line), mName(std::move(name)), mBody(std::move(body)) {}

    statement_types get_type() const noexcept override { return statement_types::name_space; }
    void bindings(binding_walk& walk) const override;
    void run_impl() override;
    void dump(std::ostream& os) const override;
};

}  // namespace qx
