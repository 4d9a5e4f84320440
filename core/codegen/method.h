// Generators: one per grammar rule; they turn a matched line, or the block it
// opens, into a statement. Every generator is recorded in method_base::gc when made.
#pragma once
#include <cstdint>
#include <memory>

#include "common/object_registry.h"
#include "lexer/tokens.h"
#include "quenscript/hash_map.h"
#include "statement/statement.h"

namespace qx {

class context_type;
class domain_type;

// How the translator treats a matched line.
enum class method_types : std::int32_t {
    none = 0,       // refused
    single = 1,     // translated alone, or collected into the open block
    block = 2,      // opens a block that a line of target kind 25 closes
    immediate = 3,  // translated at once wherever it stands; result ignored
};

using context_ref = std::shared_ptr<context_type>;

class method_base {
public:
    method_base() noexcept = default;
    method_base(const method_base&) = delete;
    method_base& operator=(const method_base&) = delete;
    virtual ~method_base() = default;

    virtual method_types get_type() const noexcept = 0;
    virtual statement_types get_target_type() const noexcept = 0;
    // Compile-time work for a line the translator sees in raw mode.
    virtual void preprocess(const context_ref& ctx, token_lines& lines);
    // A new statement, or null when the lines make none.
    virtual statement_base* translate(const context_ref& ctx, token_lines& lines) = 0;
    // Compile-time work when the generator's block closes in raw mode; scope held
    // the block's compile-time definitions and is discarded afterwards.
    virtual void postprocess(const context_ref& ctx, domain_type& scope);

    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    static object_registry<method_base, flat_hash_set<method_base*>> gc;

    // Runs every registered generator's destructor and empties the registry.
    static void destroy_all() noexcept;
};

// The generator of a line that closes a block (target kind 25).
class method_end : public method_base {
public:
    method_types get_type() const noexcept override { return method_types::single; }
    statement_types get_target_type() const noexcept override { return statement_types::end; }
    statement_base* translate(const context_ref&, token_lines&) override { return nullptr; }
    // The statement of the block that end_line closes; by default the opener's.
    virtual statement_base* translate_end(method_base* opener, const context_ref& ctx, token_lines& lines,
                                          token_line& end_line);
};

// Frees every token, generator and statement: first the values that tokens and
// statements hold (a release may run script code, which still needs the
// statements), then the statements, the generators and the tokens themselves.
void collect_parse_objects() noexcept;

}  // namespace qx
