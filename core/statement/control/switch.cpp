/*
 * Evaluates a condition once, looks its value up in a hash table and runs at most one block: the
 * match, else the default, else nothing. The binding walk instead goes through the default and the
 * case blocks alike, since the choice is not known before the run. The case and default markers
 * throw when run or dumped and report no bindings.
 */
#include "statement/control/switch.h"

#include <ostream>

#include "statement/control/runner.h"

namespace qx {

void statement_switch::run_impl() {
    debugger_step();
    const any value = runtime_of(context).parse_expr(condition.root);
    // One lookup with the table's own hash and equality, so cases are not tried in source order.
    // With tags 1 and 2 and the value 3, find gives end() and the default block, if present, runs.
    auto it = cases.find(value);
    if (it != cases.end())
        it->second->run();
    else if (default_block)
        default_block->run();
}

void statement_switch::dump(std::ostream& os) const {
    os << "< BeginSwitch: Condition = ";
    qx_impl::dump_tree(condition, os);
    os << " >\n";
    // Cases are printed in the table's iteration order, which need not be the source order.
    for (const auto& [tag, block] : cases) {
        os << "< BeginCase: Tag = \"" << tag.to_string() << "\" >\n";
        qx_impl::dump_body(block->body, os);
        os << "< EndCase >\n";
    }
    if (default_block) {
        os << "< BeginDefaultCase >\n";
        qx_impl::dump_body(default_block->body, os);
        os << "< EndDefaultCase >\n";
    }
    os << "< EndSwitch >\n";
}

namespace {
constexpr const char* standalone_case = "Do not allowed standalone case statement.";
constexpr const char* standalone_default = "Do not allowed standalone default statement.";
}  // namespace

void statement_case::run_impl() { throw runtime_error(standalone_case); }
void statement_case::dump(std::ostream&) const { throw runtime_error(standalone_case); }
void statement_default::run_impl() { throw runtime_error(standalone_default); }
void statement_default::dump(std::ostream&) const { throw runtime_error(standalone_default); }

// The chosen case block runs as a block statement, with a scope of its own.
void statement_switch::bindings(binding_walk& walk) const {
    walk.reads(condition);
    for (const auto& [tag, block] : cases) {
        if (!block) continue;
        walk.visits(*block);
        block->bindings(walk);
    }
    if (default_block) {
        walk.visits(*default_block);
        default_block->bindings(walk);
    }
}

// The markers never run: they only carry their blocks to the switch generator.
void statement_case::bindings(binding_walk&) const {}
void statement_default::bindings(binding_walk&) const {}

}  // namespace qx
