#include "statement/compiled/text_test.h"

#include <cstring>
#include <string>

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

const std::string* text_at(const node* n) noexcept {
    const any* v = constant_at(n);
    return v && v->is<std::string>() ? &v->unsafe_cval<std::string>() : nullptr;
}

void hold_text(test& t, const std::string& text) { t.fast = t.nodes.make<text_tests::text_constant>(text); }

test::check_fn text_routine(test::shape s) {
    using namespace text_tests;
    using shape = test::shape;
    switch (s) {
        case shape::text_equal: return check_text<true, false>;
        case shape::text_unequal: return check_text<false, false>;
        case shape::element_text_equal: return check_text<true, true>;
        case shape::element_text_unequal: return check_text<false, true>;
        default: return nullptr;
    }
}

}  // namespace qx::compiled
