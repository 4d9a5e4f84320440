// A namespace: a named collection of values owning one scope. Built-in member
// tables, packages, native modules and namespace blocks are namespaces.
#pragma once
#include <memory>

#include "runtime/domain.h"

namespace qx {

class name_space {
public:
    // A new empty scope, owned.
    name_space();
    // A copy of the scope (values shared) with an identity of its own.
    explicit name_space(const domain_type& from);
    // A namespace block's own scope, moved in.
    explicit name_space(domain_type&& body);
    name_space(const name_space&) = delete;
    name_space& operator=(const name_space&) = delete;
    virtual ~name_space();

    domain_type* scope;
    // Set only for a scope the namespace must leave alone; every constructor clears it.
    bool not_owned = false;
};

// Modules receive namespaces from the host and fill them: one layout everywhere.
static_assert(sizeof(name_space) == 24);

// A protected value sharing the namespace.
qx_impl::any make_namespace(const std::shared_ptr<name_space>& ns);

}  // namespace qx

namespace qx_impl {
// Makes every member table of quenscript/member_tables.h that is still null: at
// start-up, and again by whoever fills or uses them, so this file is linked in.
void make_member_tables();
}  // namespace qx_impl
