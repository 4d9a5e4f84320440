#include "statement/struct_ns/member_view.h"

#include "quenscript/hash_map.h"
#include "quenscript/process.h"
#include "runtime/domain_manager.h"
#include "statement/struct_ns/struct.h"

namespace qx {

namespace {

// Finds the member function whose own body holds a statement: the bodies of
// the program in the order they were written, each function's and struct's
// body told apart from the statement that defines it.
class finder final : public binding_walk {
public:
    explicit finder(const statement_base* target) : target(target) {}

    const statement_struct* owner = nullptr;
    const statement_base* member = nullptr;

    void visits(const statement_base& s) override {
        if (done) return;
        last = &s;
        if (&s != target) return;
        done = true;
        if (!bodies.empty() && bodies.back().owner) {
            owner = bodies.back().owner;
            member = bodies.back().definition;
        }
    }
    // Each of these comes first in what its statement says, the statement
    // itself told right before.
    void function_body(const std::vector<std::string>&, const statement_list& body) override {
        if (done) return;
        const bool in_struct = !bodies.empty() && !bodies.back().definition && bodies.back().owner;
        bodies.push_back({last, in_struct ? bodies.back().owner : nullptr});
        runs(body);
        bodies.pop_back();
    }
    void unmodelled(const statement_list& body) override {
        if (done) return;
        const bool is_struct = last && last->get_type() == statement_types::struct_;
        bodies.push_back({nullptr, is_struct ? static_cast<const statement_struct*>(last) : nullptr});
        runs(body);
        bodies.pop_back();
    }
    void reads(const expr_tree&) override {}
    void reads_each_pass(const expr_tree&) override {}
    void defines(const expr_tree&) override {}
    void binds(const std::string&) override {}
    void binds_unknown() override {}
    void open_scope() override {}
    void close_scope() override {}

private:
    // A function's body (definition set; owner set for a member function) or a
    // struct's or namespace's (no definition; owner set for a struct).
    struct body {
        const statement_base* definition;
        const statement_struct* owner;
    };

    const statement_base* const target;
    const statement_base* last = nullptr;
    std::vector<body> bodies;
    bool done = false;
};

// The names a struct body's statements declare: each variable defined and
// each function's name.
class declared_names final : public binding_walk {
public:
    explicit declared_names(std::vector<std::string>& out) : out(out) {}

    void defines(const expr_tree& head) override { define(head.root); }
    void binds(const std::string& name) override { out.push_back(name); }
    void reads(const expr_tree&) override {}
    void reads_each_pass(const expr_tree&) override {}
    void binds_unknown() override {}
    void open_scope() override {}
    void close_scope() override {}
    void function_body(const std::vector<std::string>&, const statement_list&) override {}
    void unmodelled(const statement_list&) override {}

private:
    void define(const expr_tree::node* n) {
        token_base* t = n ? n->data : nullptr;
        if (!t) return;
        if (t->type() == token_types::parallel) {
            for (const expr_tree& e : static_cast<token_tree_list*>(t)->trees) define(e.root);
            return;
        }
        if (t->type() != token_types::signal) return;
        const signal_types s = static_cast<token_signal*>(t)->signal;
        if (s == signal_types::assign) {
            token_base* left = n->left ? n->left->data : nullptr;
            if (left && left->type() == token_types::id) out.push_back(static_cast<token_id*>(left)->id.name);
        } else if (s == signal_types::bind) {
            targets(n->left ? n->left->data : nullptr);
        }
    }
    void targets(token_base* t) {
        if (!t || t->type() != token_types::parallel) return;
        for (const expr_tree& e : static_cast<token_tree_list*>(t)->trees) {
            token_base* target = e.root ? e.root->data : nullptr;
            if (target && target->type() == token_types::parallel)
                targets(target);
            else if (target && target->type() == token_types::id)
                out.push_back(static_cast<token_id*>(target)->id.name);
        }
    }

    std::vector<std::string>& out;
};

}  // namespace

std::optional<member_view> member_view_at(const statement_list& program, const statement_base* stmt,
                                          domain_manager& scopes) {
    if (!stmt) return std::nullopt;
    finder find(stmt);
    find.runs(program);
    // The call in progress is the member function's: its statement runs.
    const frame_stack& frames = current_process->frames;
    if (!find.owner || frames.empty()) return std::nullopt;

    member_view view;
    // The struct's lines are read in order: a member function's lines see the
    // names declared before them, its own name included.
    if (!find.owner->mParent.empty()) view.members.push_back("parent");
    declared_names declared(view.members);
    for (const statement_base* s : find.owner->mBody) {
        if (!s) continue;
        s->bindings(declared);
        if (s == find.member) break;
    }

    flat_hash_set<std::string> seen;
    const domain_manager::scope_stack& stack = scopes.active();
    for (std::size_t i = (frames.end() - 1)->scope_depth; i < stack.size(); ++i)
        for (const auto& [name, slot] : stack[i].entries())
            if (seen.insert(name).second) view.bound.push_back(name);
    return view;
}

}  // namespace qx
