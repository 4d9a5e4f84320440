// Building instances of a struct whose body binds, statement by statement, one
// new member each from a value that looks up no name: a literal `var` or a
// member function. Every instance of such a struct gets the same members in the
// same slots, so the layout (names, slots, name bits, layout identity) is learned
// from the first instance the general builder makes, and later instances are
// filled in place from it: no scope pushed, no name searched or inserted. Each
// value is still made per instance, by the same calls the statements make.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "lexer/tree.h"
#include "quenscript/any.h"
#include "quenscript/process.h"
#include "runtime/domain.h"
#include "runtime/layout.h"
#include "statement/statement.h"

namespace qx {

class function;
class runtime_type;
class statement_base;
class token_base;

class build_plan {
public:
    using body_type = std::deque<statement_base*>;

    // The plan for body, given the members the general builder made from it (no
    // parent, no "initialize"); null when the body does not qualify.
    static std::unique_ptr<build_plan> learn(const body_type& body, const domain_type& members);
    // The same for a struct with a parent (of struct identity parent_type): the
    // parent instance is the one members hold as "parent", whose scope takes its
    // layout here if it has none yet (as its first member access would give it).
    static std::unique_ptr<build_plan> learn_derived(const body_type& body, const domain_type& members,
                                                     std::uint64_t parent_type);

    // Whether an instance may be built by this plan now: nothing may observe the
    // missing scope (no debugger hook armed, no interrupt waiting, member layouts
    // on) and every literal is still the token the plan was learned from.
    bool usable() const noexcept {
        if (events_pending() || member_layouts_off()) return false;
        return literals_unchanged();
    }
    // Fills the scope of a new instance: an empty one, or one holding exactly
    // the plan's names (its layout identity), every value null.
    void fill(runtime_type& rt, domain_type& members) const;
    // The layout identity the plan's instances take (0: none).
    scope_identity layout_identity() const noexcept { return layout; }

    // Whether instances have a parent instance (learn_derived).
    bool derived() const noexcept { return parent_type_id != 0; }
    // The struct identity of the parent type the plan was learned with.
    std::uint64_t parent_type() const noexcept { return parent_type_id; }
    // Whether a new parent instance holds the names the plan was learned with,
    // in the same slots (a scope built without a plan takes its layout here, as
    // its first member access would).
    bool parent_fits(domain_type& parent) const noexcept {
        if (!parent.shares_identity()) parent.take_layout();
        return parent.identity() == parent_layout;
    }
    // As fill, for a derived plan: the parent's members first, shared with the
    // parent instance (parent, protected already), then "parent", then the body's.
    void fill_derived(runtime_type& rt, domain_type& members, const any& parent) const;

private:
    // The optimizer may have replaced a token or a node since.
    bool literals_unchanged() const noexcept {
        for (const step* st : literal_steps)
            if (st->tree->root != st->root || st->root->data != st->root_token || st->root->right != st->value ||
                st->value->data != st->token)
                return false;
        return true;
    }

    // One body statement: a var (its tree, whose root and value nodes and their
    // tokens must still be the ones learned; link or copy) or a member function
    // definition.
    struct step {
        statement_base* statement;
        const tree_type<token_base*>* tree;
        const tree_node<token_base*>* root;
        const tree_node<token_base*>* value;
        const token_base* root_token;
        const token_base* token;
        const function* member;
        bool link;
        // The member's slot: the statement's own place, or an inherited one it overrides.
        std::uint32_t slot;
    };
    std::vector<step> steps;
    template <bool Own>
    void fill_steps(runtime_type& rt, domain_type& members) const;
    // One step the general way (the member_callable or copy its statement makes),
    // its errors positioned at its statement.
    [[gnu::noinline]] static void fill_step(runtime_type& rt, const step& st, any& slot);

    // The var steps, whose trees usable() checks.
    std::vector<const step*> literal_steps;
    std::vector<scope_key> keys;
    std::uint64_t name_bits = 0;
    scope_identity layout = 0;
    // Fills the four above from the steps and the learned members.
    void index_steps(const domain_type& members, std::size_t n);

    // Derived plans: the parent's struct identity and layout, the parent's slots
    // the instance shares (those no body member overrides) and the slot of "parent".
    std::uint64_t parent_type_id = 0;
    scope_identity parent_layout = 0;
    std::vector<std::uint32_t> inherited;
    std::uint32_t parent_slot = 0;
};

// The plan of one struct definition, shared by every copy of its builder:
// learned at most once, then read from any thread.
class plan_cache {
public:
    const build_plan* get() const noexcept { return ready.load(std::memory_order_acquire); }
    // True for the first caller only: it may learn.
    bool claim() noexcept { return !claimed.load(std::memory_order_relaxed) && !claimed.exchange(true); }
    void publish(std::unique_ptr<build_plan> plan) noexcept {
        owned = std::move(plan);
        ready.store(owned.get(), std::memory_order_release);
    }

private:
    std::atomic<const build_plan*> ready{nullptr};
    std::atomic<bool> claimed{false};
    std::unique_ptr<build_plan> owned;
};

}  // namespace qx
