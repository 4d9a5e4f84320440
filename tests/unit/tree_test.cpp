// Expression trees: edits, copies, guarded access and their dump.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "compiler/compiler.h"

namespace tree_test {

using namespace qx;

namespace {

class TreeTest : public ::testing::Test {
protected:
    // Trees do not own their tokens, so the tokens made by a test are destroyed here, after its
    // trees have gone.
    void TearDown() override { token_base::destroy_all(); }

    static token_base* id(const char* name) { return new token_id(name); }
    static token_base* sig(signal_types s) { return new token_signal(s); }

    // Compact shape: name(left,right); "_" for a leaf without token, "." for no child.
    static std::string shape(const expr_tree::node* n) {
        // The root "+" with only a left child "a" gives "+(a,.)". A node without children prints
        // its name alone, so "a" is a single leaf.
        if (!n) return ".";
        std::string s = n->data ? text(n->data) : "_";
        if (n->left || n->right) s += "(" + shape(n->left) + "," + shape(n->right) + ")";
        return s;
    }
    static std::string text(const token_base* t) {
        // Everything that is not an identifier is cast to a signal token, so shape may be used
        // only on trees of these two token types.
        if (t->get_type() == token_types::id) return static_cast<const token_id*>(t)->id.name;
        return compiler_type::signal_dump_text(static_cast<const token_signal*>(t)->signal);
    }
    // Every child's parent link names the node that holds it.
    static bool linked(const expr_tree::node* n) {
        // The root's own parent is not looked at, so callers test it separately. The walk is
        // recursive and is meant for small trees.
        if (!n) return true;
        if (n->left && n->left->parent != n) return false;
        if (n->right && n->right->parent != n) return false;
        return linked(n->left) && linked(n->right);
    }
    static std::string dump(const expr_tree& t) {
        std::ostringstream os;
        compiler_type::dump_expr(t.begin(), os);
        return os.str();
    }
};

TEST_F(TreeTest, Edits) {
    using it = expr_tree::iterator;
    // Each edit starts from a fresh, empty tree and must leave a root behind, as the checks below
    // read its parent.
    struct Case {
        const char* name;
        std::function<void(expr_tree&)> edit;
        std::string shape;
    };
    const Case cases[] = {
        {"push_root on empty", [](expr_tree& t) { t.push_root(id("a")); }, "a"},
        {"push_root", [](expr_tree& t) { t.push_root(id("a")); t.push_root(sig(signal_types::add)); }, "+(a,.)"},
        {"insert_above root",
         [](expr_tree& t) {
             // The old root becomes the left child of the new token, and the tree's root has to
             // move to the new node.
             t.push_root(id("a"));
             t.insert_above(t.begin(), sig(signal_types::sub));
         },
         "-(a,.)"},
        {"insert_above right child",
         [](expr_tree& t) {
             it r = t.push_root(sig(signal_types::add));
             expr_tree::insert_below_left(r, id("a"));
             it b = expr_tree::attach_right(r, id("b"));
             // The new node takes the place of b under "+", and b becomes its left child. An
             // operator that binds tighter, as in a + b * c, is placed like this.
             t.insert_above(b, sig(signal_types::mul));
         },
         "+(a,*(b,.))"},
        {"insert_below_right without right child",
         [](expr_tree& t) { expr_tree::insert_below_right(t.push_root(id("a")), id("b")); }, "a(.,b)"},
        {"insert_below_right takes the right child",
         [](expr_tree& t) {
             // The right child c moves down to the left of the inserted "=", so "=(.,c)" becomes
             // "=(.,=(c,.))" and nothing is lost.
             it r = t.push_root(sig(signal_types::assign));
             expr_tree::attach_right(r, id("c"));
             expr_tree::insert_below_right(r, sig(signal_types::assign));
         },
         "=(.,=(c,.))"},
        {"insert_below_left takes the left child",
         [](expr_tree& t) {
             t.push_root(id("a"));
             it r = t.push_root(sig(signal_types::add));
             expr_tree::insert_below_left(r, sig(signal_types::minus));
         },
         "+(-(a,.),.)"},
        {"null token leaf",
         [](expr_tree& t) { expr_tree::attach_right(t.push_root(sig(signal_types::sub)), nullptr); }, "-(.,_)"},
        {"cut_right",
         [](expr_tree& t) {
             it r = t.push_root(sig(signal_types::add));
             expr_tree::attach_right(r, id("b"));
             expr_tree::cut_right(r);
         },
         "+"},
    };
    for (const Case& c : cases) {
        expr_tree t;
        c.edit(t);
        EXPECT_EQ(shape(t.root), c.shape) << c.name;
        EXPECT_TRUE(linked(t.root)) << c.name;
        EXPECT_EQ(t.root->parent, nullptr) << c.name;
    }
}

TEST_F(TreeTest, CopySharesTokensNotNodes) {
    EXPECT_EQ(expr_tree::copy(nullptr, nullptr), nullptr);
    expr_tree src;
    auto r = src.push_root(sig(signal_types::add));
    expr_tree::insert_below_left(r, id("a"));
    expr_tree::attach_right(r, id("b"));

    expr_tree dst(src);
    EXPECT_NE(dst.root, src.root);
    EXPECT_EQ(dst.root->parent, nullptr);
    EXPECT_EQ(dst.root->left->data, src.root->left->data);
    EXPECT_TRUE(linked(dst.root));

    // Only the copy's node is given another token. If the nodes were shared, the source would read
    // "+(z,b)" too.
    dst.root->left->data = id("z");
    EXPECT_EQ(shape(src.root), "+(a,b)");
    EXPECT_EQ(shape(dst.root), "+(z,b)");

    // Freeing a tree leaves its tokens alive and registered.
    token_base* kept = src.root->right->data;
    src.clear();
    dst.clear();
    EXPECT_TRUE(token_base::gc.contains(kept));
}

TEST_F(TreeTest, SpliceCopy) {
    expr_tree other;
    auto o = other.push_root(sig(signal_types::mul));
    expr_tree::insert_below_left(o, id("x"));
    expr_tree::attach_right(o, id("y"));

    expr_tree t;
    auto r = t.push_root(sig(signal_types::add));
    expr_tree::insert_below_left(r, id("a"));
    auto b = expr_tree::attach_right(r, id("b"));
    // Gives b a child of its own, to show that the splice replaces the whole subtree: c must not
    // appear in the result.
    expr_tree::attach_right(b, id("c"));
    expr_tree::splice_copy(b, other.root);
    EXPECT_EQ(shape(t.root), "+(a,*(x,y))");
    EXPECT_TRUE(linked(t.root));
    // The spliced nodes are copies, so the other tree can later be changed or freed on its own.
    EXPECT_NE(t.root->right->left, other.root->left);
    EXPECT_THROW(expr_tree::splice_copy(expr_tree::iterator(), other.root), qv::error);
}

TEST_F(TreeTest, GuardedAccess) {
    expr_tree t;
    auto leaf = t.push_root(id("a"));
    // Stepping to a missing child is allowed and gives an empty iterator. Only using that
    // iterator, by reading its token, moving on or attaching to it, raises the error.
    expr_tree::iterator none = leaf.left();
    EXPECT_FALSE(none);
    for (auto read : std::initializer_list<std::function<void()>>{
             [&] { none.data(); }, [&] { none.left(); }, [&] { none.right(); },
             [&] { expr_tree::attach_right(none, nullptr); }}) {
        try {
            read();
            ADD_FAILURE() << "no error";
        } catch (const qv::error& e) {
            EXPECT_STREQ(e.what(), "Rondo Error:E000E");
        }
    }
    EXPECT_EQ(shape(t.root), "a");
}

TEST_F(TreeTest, DeepTreesCopyAndFreeWithoutRecursion) {
    expr_tree t;
    token_base* x = id("x");
    // Each push puts the old root below the new one, so this builds a left chain 200000 nodes
    // deep. Copying or freeing it with one call per level could exhaust the stack. All nodes share
    // one token, which keeps the test cheap.
    for (int i = 0; i < 200000; ++i) t.push_root(x);
    expr_tree c(t);
    EXPECT_EQ(c.root->data, x);
    c.clear();
    t.clear();
    EXPECT_TRUE(t.empty());
}

TEST_F(TreeTest, Dump) {
    expr_tree empty;
    EXPECT_EQ(dump(empty), "< Empty Expression >");

    expr_tree sum;
    auto r = sum.push_root(sig(signal_types::add));
    expr_tree::insert_below_left(r, id("a"));
    expr_tree::attach_right(r, id("b"));
    EXPECT_EQ(dump(sum),
              "< Tree Node = < Signal = \"+\" > Left Leaf = < Tree Node = < ID = \"a\" > > Right Leaf = < Tree Node "
              "= < ID = \"b\" > > >");

    // A prefix operator's absent operand is not shown; a leaf without token shows no node.
    expr_tree neg;
    auto n = neg.push_root(sig(signal_types::minus));
    expr_tree::attach_right(n, nullptr);
    EXPECT_EQ(dump(neg), "< Tree Node = < Signal = \"-\" > Right Leaf = < > >");

    // A complete token dump hides its children.
    expr_tree cut;
    expr_tree::attach_right(cut.push_root(id("f")), id("g"));
    EXPECT_EQ(dump(cut), "< Tree Node = < ID = \"f\" > >");

    compiler_type compiler;
    expr_tree one;
    one.push_root(compiler.new_value(qx_impl::any::make<numeric>(1)));
    EXPECT_EQ(dump(one), "< Tree Node = < Value = 1> >");
    // Releases the values held by tokens while the local compiler still exists; the tokens
    // themselves are destroyed later in TearDown.
    token_base::release_values();
}

}  // namespace

}  // namespace tree_test
