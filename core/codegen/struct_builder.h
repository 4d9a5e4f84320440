// The constructor of a script struct type: each call builds one instance in a
// fresh scope (parent instance's members and "parent" first, then the body),
// from which the structure copies its members.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "lexer/tree.h"
#include "quenscript/any.h"
#include "quenscript/hash_map.h"
#include "runtime/type.h"

namespace qx {

class context_type;
class domain_manager;
class statement_base;
class token_base;

class struct_builder;

// The steps of building that belong to the evaluator and the statements. The
// instance and statement layers install them; until then a builder that needs
// one fails with an internal error instead of crashing.
struct struct_builder_hooks {
    // The scope stack of the context's instance.
    domain_manager& (*scopes)(context_type&) = nullptr;
    // Evaluates a parent expression in the context.
    any (*evaluate)(context_type&, const tree_type<token_base*>&) = nullptr;
    // Runs body statements one after another, the way a statement runs.
    void (*run_body)(context_type&, const std::deque<statement_base*>&) = nullptr;
};

class struct_builder {
public:
    using body_type = std::deque<statement_base*>;
    using tree = tree_type<token_base*>;

    static inline struct_builder_hooks hooks;

    // Numbering of struct definitions and the direct parent of each struct; reset
    // with inherit_map whenever a compiler is made.
    static inline std::uint64_t mCount = 0;
    static inline flat_hash_map<std::uint64_t, std::uint64_t> mParentMap;

    // Takes the next struct id.
    struct_builder(std::shared_ptr<context_type> context, std::string name, tree parent, body_type body);

    // Records the inheritance of the definition in inherit_map and mParentMap.
    void do_inherit() const;
    // Builds one instance.
    any operator()() const;

    std::shared_ptr<context_type> mContext;
    type_id mTypeId;
    std::string mName;
    tree mParent;
    body_type mBody;

private:
    domain_manager& scopes() const;
    // The parent's type identity and value; "Target is not a type." / "Can not inherit itself.".
    any parent_type() const;
};

}  // namespace qx
