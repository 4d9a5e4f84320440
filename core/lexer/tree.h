// Expression trees: at most two children per node; nodes hold tokens they do not own.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "quenscript/errors.h"

namespace qx {

template <class T>
struct tree_node {
    tree_node* parent = nullptr;
    tree_node* left = nullptr;
    tree_node* right = nullptr;
    T data{};
    // The evaluator's handler for this node, chosen once for the token it was
    // chosen for: it stands only while data is still that token. Read and
    // written relaxed-atomically: a task on a worker thread may run a tree the
    // interpreting thread decoded, or decode one that thread runs later.
    mutable void (*decoded)() = nullptr;
    mutable T decoded_for{};
    // A name read here that the compiler proved to be bound by the running
    // function (or program) itself, fixed_depth scopes out of the innermost one
    // (not_fixed: looked up by name). fixed_slot is where it was found last, trusted only while that slot still
    // holds the name; per node, not per token: a token may be shared by copies of a tree. A call argument's root
    // that is no name keeps its compiled form's index there instead (compiled/argument.cpp); zero in a new node.
    static constexpr std::uint8_t not_fixed = 0xFF;
    mutable std::uint32_t fixed_slot = 0;
    std::uint8_t fixed_depth = not_fixed;
};

template <class T>
class tree_type {
public:
    using node = tree_node<T>;

    // Designates one node or none; reading through "none" raises E000E.
    class iterator {
    public:
        iterator() noexcept = default;
        iterator(node* n) noexcept : n(n) {}

        explicit operator bool() const noexcept { return n != nullptr; }
        node* get() const noexcept { return n; }
        bool operator==(const iterator&) const noexcept = default;

        T& data() const { return checked()->data; }
        iterator left() const { return checked()->left; }
        iterator right() const { return checked()->right; }
        iterator parent() const { return checked()->parent; }

    private:
        node* checked() const {
            if (!n) throw qv::error("E000E");
            return n;
        }
        node* n = nullptr;
    };

    node* root = nullptr;

    tree_type() noexcept = default;
    tree_type(const tree_type& other) : root(copy(other.root, nullptr)) {}
    tree_type(tree_type&& other) noexcept : root(std::exchange(other.root, nullptr)) {}
    tree_type& operator=(const tree_type& other) {
        if (this != &other) {
            node* fresh = copy(other.root, nullptr);
            clear();
            root = fresh;
        }
        return *this;
    }
    tree_type& operator=(tree_type&& other) noexcept {
        if (this != &other) {
            clear();
            root = std::exchange(other.root, nullptr);
        }
        return *this;
    }
    ~tree_type() { clear(); }

    iterator begin() const noexcept { return root; }
    bool empty() const noexcept { return root == nullptr; }

    void clear() noexcept {
        if (root) free_tree_nodes(root);
        root = nullptr;
    }

    // Repeats the subtree under src with new nodes sharing its tokens. Iterative:
    // the depth of a tree follows the length of a script's expression.
    static node* copy(const node* src, node* parent) {
        if (!src) return nullptr;
        node* top = new node{parent, nullptr, nullptr, src->data};
        std::vector<std::pair<const node*, node*>> work{{src, top}};
        try {
            while (!work.empty()) {
                auto [s, d] = work.back();
                work.pop_back();
                if (s->right) {
                    d->right = new node{d, nullptr, nullptr, s->right->data};
                    work.emplace_back(s->right, d->right);
                }
                if (s->left) {
                    d->left = new node{d, nullptr, nullptr, s->left->data};
                    work.emplace_back(s->left, d->left);
                }
            }
        } catch (...) {
            free_tree_nodes(top);
            throw;
        }
        return top;
    }

    // Frees the subtree under n, children before their parent; tokens are untouched.
    static void free_tree_nodes(node* n) noexcept {
        node* const top = n;
        while (n) {
            if (n->left) {
                n = n->left;
                continue;
            }
            if (n->right) {
                n = n->right;
                continue;
            }
            node* up = n->parent;
            const bool last = n == top;
            if (!last) (up->left == n ? up->left : up->right) = nullptr;
            delete n;
            if (last) break;
            n = up;
        }
    }

    // The new node becomes the root; the former root becomes its left child.
    iterator push_root(T data) {
        node* fresh = new node{nullptr, root, nullptr, std::move(data)};
        if (root) root->parent = fresh;
        root = fresh;
        return fresh;
    }

    // The new node takes n's place, with n as its left child.
    iterator insert_above(iterator at, T data) {
        node* n = checked(at);
        node* up = n->parent;
        node* fresh = new node{up, n, nullptr, std::move(data)};
        if (!up)
            root = fresh;
        else
            (up->left == n ? up->left : up->right) = fresh;
        n->parent = fresh;
        return fresh;
    }

    // The new node becomes n's right child; n's former right child becomes its left.
    static iterator insert_below_right(iterator at, T data) {
        node* n = checked(at);
        node* fresh = new node{n, n->right, nullptr, std::move(data)};
        if (n->right) n->right->parent = fresh;
        n->right = fresh;
        return fresh;
    }

    // The same on the left.
    static iterator insert_below_left(iterator at, T data) {
        node* n = checked(at);
        node* fresh = new node{n, n->left, nullptr, std::move(data)};
        if (n->left) n->left->parent = fresh;
        n->left = fresh;
        return fresh;
    }

    // A childless new node becomes n's right child (n has none).
    static iterator attach_right(iterator at, T data) {
        node* n = checked(at);
        if (n->right) free_tree_nodes(n->right);
        n->right = new node{n, nullptr, nullptr, std::move(data)};
        return n->right;
    }

    // n takes s's token and copies of s's children in place of its own.
    static void splice_copy(iterator at, const node* s) {
        node* n = checked(at);
        node* l = copy(s ? s->left : nullptr, n);
        node* r;
        try {
            r = copy(s ? s->right : nullptr, n);
        } catch (...) {
            if (l) free_tree_nodes(l);
            throw;
        }
        cut_left(n);
        cut_right(n);
        n->data = s ? s->data : T{};
        n->left = l;
        n->right = r;
    }

    // n takes the root token and the children of another tree, whose nodes move
    // over instead of being copied; from is left empty.
    static void splice_move(iterator at, tree_type& from) {
        node* n = checked(at);
        node* s = std::exchange(from.root, nullptr);
        cut_left(n);
        cut_right(n);
        if (!s) {
            n->data = T{};
            return;
        }
        n->data = std::move(s->data);
        n->left = s->left;
        n->right = s->right;
        if (n->left) n->left->parent = n;
        if (n->right) n->right->parent = n;
        delete s;
    }

    // Cuts off a child subtree.
    static void cut_left(iterator at) {
        node* n = checked(at);
        if (n->left) free_tree_nodes(n->left);
        n->left = nullptr;
    }
    static void cut_right(iterator at) {
        node* n = checked(at);
        if (n->right) free_tree_nodes(n->right);
        n->right = nullptr;
    }

    // The node reached from the root by following right links to the end.
    iterator rightmost() const noexcept {
        node* n = root;
        while (n && n->right) n = n->right;
        return n;
    }

private:
    static node* checked(iterator it) {
        if (!it) throw qv::error("E000E");
        return it.get();
    }
};

static_assert(sizeof(tree_type<void*>) == sizeof(void*));

}  // namespace qx
