#include "statement/resolve/names.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/tokens.h"
#include "quenscript/hash_map.h"
#include "runtime/domain.h"
#include "statement/resolve/name_reads.h"

namespace qx {

namespace {

using node = expr_tree::node;

// One scope as the statements describe it. Positions count the events of a
// block (reads, bindings, nested blocks) in the order they run.
struct block {
    struct definition {
        int position;
        std::uint32_t slot;
    };
    // The block around it, or -1 at a function body's (or program's) own scope.
    int parent = -1;
    // The block that is current again once this one closes.
    int resume = -1;
    // This block's position in its parent.
    int at = 0;
    // Names are read in it and its inner blocks only when it is modelled.
    bool modelled = false;
    // Names that cannot be known may be bound in it.
    bool unknown = false;
    int events = 0;
    std::uint32_t slots = 0;
    // The first definition of each name: where its slot is taken. The names are
    // copies: a statement may describe a binding by a name made for the walk.
    flat_hash_map<std::string, definition, name_hash, name_eq> names;
};

// A name read: its node, the block it is read in and the position there.
struct name_read {
    node* at;
    int block;
    int position;
};

// Read where every definition of the block may exist already.
constexpr int any_time = INT_MIN;

class resolver final : public binding_walk {
public:
    void program(const statement_list& list, std::size_t first) {
        open(true, true);
        for (std::size_t i = first; i < list.size(); ++i)
            if (list[i]) list[i]->bindings(*this);
        close_scope();
        settle();
    }

    void reads(const expr_tree& tree) override { read(tree.root, next_position()); }
    void reads_each_pass(const expr_tree& tree) override { read(tree.root, any_time); }
    void defines(const expr_tree& head) override { define(head.root); }
    void binds(const std::string& name) override { bind(name); }
    void binds_unknown() override { blocks[current].unknown = true; }
    void open_scope() override { open(false, blocks[current].modelled); }
    void close_scope() override { current = blocks[current].resume; }

    void function_body(const std::vector<std::string>& parameters, const statement_list& body) override {
        open(true, true);
        for (const std::string& p : parameters) bind(p);
        runs(body);
        close_scope();
    }

    void unmodelled(const statement_list& body) override {
        open(true, false);
        runs(body);
        close_scope();
    }

private:
    int next_position() { return ++blocks[current].events; }

    void open(bool own_scope, bool modelled) {
        const int at = current < 0 ? 0 : next_position();
        block& b = blocks.emplace_back();
        b.parent = own_scope ? -1 : current;
        b.resume = current;
        b.at = at;
        b.modelled = modelled;
        current = static_cast<int>(blocks.size()) - 1;
    }

    void bind(std::string_view name) {
        block& b = blocks[current];
        const int position = ++b.events;
        if (!b.names.contains(name)) b.names.emplace(std::string(name), block::definition{position, b.slots++});
    }

    // The nodes an evaluation of the tree at root reads as names.
    void read(node* root, int position) {
        if (!blocks[current].modelled) return;
        for_each_name_read(root, [&](node* n) { found.push_back({n, current, position}); });
    }

    // As the evaluator's definitions run: each value, then the names it binds.
    void define(node* n) {
        token_base* t = n ? n->data : nullptr;
        if (!t) return binds_unknown();
        if (t->type() == token_types::parallel) {
            for (const expr_tree& e : static_cast<token_tree_list*>(t)->trees) define(e.root);
            return;
        }
        if (t->type() != token_types::signal) return binds_unknown();
        const signal_types s = static_cast<token_signal*>(t)->signal;
        if (s == signal_types::assign) {
            read(n->right, next_position());
            token_base* left = n->left ? n->left->data : nullptr;
            if (left && left->type() == token_types::id)
                bind(static_cast<token_id*>(left)->id.name);
            else
                binds_unknown();
            return;
        }
        if (s == signal_types::bind) {
            read(n->right, next_position());
            bind_targets(n->left ? n->left->data : nullptr);
            return;
        }
        binds_unknown();
    }

    void bind_targets(token_base* t) {
        if (!t || t->type() != token_types::parallel) return binds_unknown();
        for (const expr_tree& e : static_cast<token_tree_list*>(t)->trees) {
            token_base* target = e.root ? e.root->data : nullptr;
            if (target && target->type() == token_types::parallel)
                bind_targets(target);
            else if (target && target->type() == token_types::id)
                bind(static_cast<token_id*>(target)->id.name);
            else
                binds_unknown();
        }
    }

    // Each read goes out from its block to the first block defining the name:
    // fixed when that definition comes first, looked up by name when it comes
    // later (an earlier pass of a loop may have made it), when a block on the
    // way may bind unknown names, and when no block of the function binds it.
    void settle() {
        for (const name_read& r : found) {
            var_id& id = static_cast<token_id*>(r.at->data)->id;
            int b = r.block;
            int position = r.position;
            std::size_t depth = 0;
            for (;;) {
                const block& k = blocks[b];
                auto it = k.names.find(std::string_view(id.name));
                if (it != k.names.end()) {
                    if (it->second.position < position && depth < fixed_depth_limit) {
                        id.kept();
                        r.at->fixed_slot = it->second.slot;
                        r.at->fixed_depth = static_cast<std::uint8_t>(depth);
                    }
                    break;
                }
                if (k.unknown || k.parent < 0) break;
                position = k.at;
                b = k.parent;
                ++depth;
            }
        }
    }

    std::vector<block> blocks;
    std::vector<name_read> found;
    int current = -1;
};

}  // namespace

bool names_fixed_off() noexcept {
    static const bool off = [] {
        const char* v = std::getenv("QX_TEST_NAMES_BY_LOOKUP");
        return v && *v && std::string_view(v) != "0";
    }();
    return off;
}

void fix_names(const statement_list& program, std::size_t first) {
    if (names_fixed_off() || first >= program.size()) return;
    resolver r;
    r.program(program, first);
}

}  // namespace qx
