#include "runtime/name_space.h"

#include <memory>
#include <utility>

#include "quenscript/cycles.h"
#include "quenscript/member_tables.h"
#include "quenscript/value.h"

namespace qx {

name_space::name_space() : scope(new domain_type) {}

name_space::name_space(const domain_type& from) : scope(new domain_type(from)) {}

name_space::name_space(domain_type&& body) : scope(new domain_type(std::move(body))) {}

name_space::~name_space() {
    if (!not_owned) delete scope;
}

qx_impl::any make_namespace(const std::shared_ptr<name_space>& ns) {
    return qx_impl::any::make_protect<std::shared_ptr<name_space>>(ns);
}

}  // namespace qx

namespace qx_impl {

void value_rules<std::shared_ptr<qx::name_space>>::visit(const std::shared_ptr<qx::name_space>& a, value_visitor& v) {
    // A scope the namespace does not own belongs to someone else: it stays opaque.
    if (!a || !a->scope || a->not_owned) return;
    v.shared(
        a.get(), a.use_count(),
        [](const void* object, value_visitor& in) {
            const qx::domain_type& members = *static_cast<const qx::name_space*>(object)->scope;
            for (std::size_t i = 0; i < members.size(); ++i) in.value(members.slot(i));
        },
        [](const void* object) noexcept { static_cast<const qx::name_space*>(object)->scope->clear(); });
}

void make_member_tables() {
    for (std::shared_ptr<qx::name_space>* slot : member_table_slots)
        if (!*slot) *slot = std::make_shared<qx::name_space>();
}

namespace {
// Right after the null tables (105), before the process context (110) and the
// pools (120), as when they were made with their definitions.
struct member_tables_maker {
    member_tables_maker() { make_member_tables(); }
};
__attribute__((init_priority(106))) member_tables_maker member_tables_maker_object;
}  // namespace

}  // namespace qx_impl
