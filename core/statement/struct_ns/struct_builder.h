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
#include "runtime/structure.h"
#include "runtime/type.h"
#include "statement/struct_ns/build_plan.h"

namespace qx {

class context_type;
class domain_manager;
class runtime_type;
class statement_base;
class token_base;

class struct_builder {
public:
    using body_type = std::deque<statement_base*>;
    using tree = tree_type<token_base*>;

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
    // The same, as its instances hold it.
    struct_name mInstanceName{mName};
    tree mParent;
    body_type mBody;
    // Shared with every copy of this builder (each type value made from it).
    std::shared_ptr<plan_cache> mPlan = std::make_shared<plan_cache>();

private:
    // The evaluator of the context the struct was defined in.
    runtime_type& runtime() const;
    // The parent's type identity and value; "Target is not a type." / "Can not inherit itself.".
    any parent_type() const;
    // An instance of a struct with a parent, by the plan when the parent is the
    // one it was learned with.
    any build_derived(runtime_type& rt, const build_plan& plan) const;
    // The general builder. A struct with a parent may come with its type
    // evaluated already (type), and its instance made (parent).
    any build_general(runtime_type& rt, any* type, any* parent) const;
};

}  // namespace qx
