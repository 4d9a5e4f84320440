#include "statement/compiled/text_test.h"

#include <cstring>
#include <string>

#include "runtime/layout.h"
#include "statement/compiled/element.h"

namespace qx::compiled {

namespace {
// Names of their own: a batched build puts this file beside others.
namespace text_tests {

// The constant's text, kept with the test's nodes; never run as a node.
struct text_constant final : expr {
    const std::string* text;
    explicit text_constant(const std::string& s) : expr(never), text(&s) {}
    static bool never(const expr&, runtime_type&, value&) { return false; }
};

const std::string* text_at(const node* n) noexcept {
    const any* v = constant_at(n);
    return v && v->is<std::string>() ? &v->unsafe_cval<std::string>() : nullptr;
}

// Two texts equal as their holders compare them: byte by byte. Anything but
// a text on the read side (or an element the in-place read does not reach)
// is a miss, which the general path answers with the same result or error.
template <bool Want, bool Element>
int check_text(const test& t, runtime_type& rt) {
    const any* x;
    if constexpr (Element) {
        x = element_at(t.l.ref.get(rt), t.r.number(rt));
        if (!x) return -1;
    } else {
        x = &t.l.ref.get(rt);
    }
    if (!x->is<std::string>()) return -1;
    const std::string& a = x->unsafe_cval<std::string>();
    const std::string& b = *static_cast<const text_constant*>(t.fast)->text;
    return (a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0) == Want;
}

}  // namespace text_tests
}  // namespace

test::check_fn text_check(const node* n, test& t) {
    using namespace text_tests;
    const signal_types s = signal_at(n);
    if ((s != signal_types::equal && s != signal_types::not_equal) || member_layouts_off()) return nullptr;
    const std::string* text = text_at(n->right);
    const node* x = unwrap(n->left);
    if (!text) {
        text = text_at(n->left);
        x = unwrap(n->right);
    }
    if (!text) return nullptr;
    const bool want = s == signal_types::equal;
    if (is_name(x)) {
        t.l.ref = name_ref::of(x);
        t.fast = t.nodes.make<text_constant>(*text);
        return want ? check_text<true, false> : check_text<false, false>;
    }
    if (signal_at(x) == signal_types::access && is_name(unwrap(x->left)) && leaf::of(x->right, t.r)) {
        t.l.ref = name_ref::of(unwrap(x->left));
        t.fast = t.nodes.make<text_constant>(*text);
        return want ? check_text<true, true> : check_text<false, true>;
    }
    return nullptr;
}

}  // namespace qx::compiled
