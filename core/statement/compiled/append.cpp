#include "statement/compiled/append.h"

#include <cstdint>
#include <string>
#include <utility>

#include <sys/mman.h>

#include "runtime/eval/sum_operands.h"
#include "runtime/layout.h"

namespace qx::compiled {

// Names of their own: a batched build puts this file beside others.
namespace {
namespace append_steps {

using operands = sum_operands;
constexpr std::size_t most = sum_operands::most;

bool is_sum(const node* n) noexcept { return sum_operands::is_sum(n); }

bool is_text_constant(const node* n) noexcept {
    const any* v = constant_at(n);
    return v && v->is<std::string>();
}

// Every operand a text other than the target's own: appended to it in order,
// which leaves what the sum appended at once leaves.
[[gnu::always_inline]] inline bool all_texts(const operands& ops) noexcept {
    if (!ops.leftmost.is<std::string>()) return false;
    for (std::size_t i = 0; i < ops.k; ++i)
        if (!ops.right[i].is<std::string>()) return false;
    return true;
}

constexpr std::size_t huge_page = std::size_t(1) << 21;
// The heap's own words in front of a block it maps alone, and the string's
// terminator: a request this much below a whole number of huge pages maps
// exactly that many, which the system may place on a huge page boundary.
constexpr std::size_t block_slack = 64 + 1;

// New room for a long text, [p, p + n), offered as huge pages before the text
// is copied in: writing fresh memory then faults once per huge page instead of
// once per page. The first one, already written by the heap and the string,
// is made huge at once when the room starts at its boundary. Only advice:
// where the system takes none of it, the memory stays as it was.
void offer_huge_pages(char* p, std::size_t n) noexcept {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t page = 4096;
    const auto first = reinterpret_cast<std::uintptr_t>(p) & ~(page - 1);
    const auto stop = (reinterpret_cast<std::uintptr_t>(p) + n + page - 1) & ~(page - 1);
    ::madvise(reinterpret_cast<void*>(first), stop - first, MADV_HUGEPAGE);
#ifdef __linux__
    // MADV_COLLAPSE, which not every C library's header names yet; a system
    // without it refuses the call.
    constexpr int collapse = 25;
    if ((first & (huge_page - 1)) == 0 && stop - first >= huge_page)
        ::madvise(reinterpret_cast<void*>(first), huge_page, collapse);
#endif
#else
    static_cast<void>(p);
    static_cast<void>(n);
#endif
}

// Room for a text that keeps growing: past a quarter of a megabyte it takes
// four times what it needs, rounded up to whole huge pages, so a long build
// copies itself and touches fresh pages less often (pages reserved but not yet
// written cost nothing).
void reserve_growing(std::string& s, std::size_t room) {
    if (room <= s.capacity()) return;
    constexpr std::size_t large = std::size_t(1) << 18;
    if (room < large || room > s.max_size() / 8) {
        s.reserve(room);
        return;
    }
    const std::size_t mapped = (room * 4 + block_slack + huge_page - 1) & ~(huge_page - 1);
    std::string grown;
    grown.reserve(mapped - block_slack);
    offer_huge_pages(grown.data(), grown.capacity() + 1);
    grown.append(s);
    s.swap(grown);
}

bool append_in_place(const any& l, const operands& ops) {
    if (!writable(l) || !l.is<std::string>()) return false;
    std::string& s = l.unsafe_val<std::string>();
    const std::string& first = ops.leftmost.unsafe_cval<std::string>();
    std::size_t room = s.size() + first.size();
    if (&first == &s) return false;
    for (std::size_t i = 0; i < ops.k; ++i) {
        const std::string& t = ops.right[i].unsafe_cval<std::string>();
        if (&t == &s) return false;
        room += t.size();
    }
    reserve_growing(s, room);
    s += first;
    for (std::size_t i = ops.k; i > 0; --i) s += ops.right[i - 1].unsafe_cval<std::string>();
    return true;
}

// What the general path does with the operands read: the nested adds' steps
// from the innermost out, each operand let go once used, then "+=" of the sum
// into the name, read only now.
[[gnu::noinline]] void append_general(const line& f, runtime_type& rt, operands& ops) {
    any acc = std::move(ops.leftmost);
    while (ops.k > 0) {
        any rv = std::move(ops.right[--ops.k]);
        acc = operands::add_step(acc, rv);
    }
    any l = f.target.get(rt);
    runtime_type::parse_addasi(std::move(l), acc);
}

void run_append(const line& f, runtime_type& rt) {
    operands ops;
    ops.eval(rt, unwrap(f.root->right));
    // A sum of texts cannot fail: the name is read after it, as the general
    // path reads it.
    if (all_texts(ops) && append_in_place(f.target.get(rt), ops)) [[likely]]
        return;
    append_general(f, rt, ops);
}

}  // namespace append_steps
}  // namespace

line::run_fn append_form(line& f, const node* n) {
    if (member_layouts_off() || !is_name(n->left)) return nullptr;
    const node* x = unwrap(n->right);
    if (!append_steps::is_sum(x)) return nullptr;
    bool text = false;
    std::size_t k = 0;
    do {
        text = text || append_steps::is_text_constant(x->right);
        x = x->left;
    } while (++k < append_steps::most && append_steps::is_sum(x));
    if (!text && !append_steps::is_text_constant(x)) return nullptr;
    f.target = name_ref::of(n->left);
    return append_steps::run_append;
}

}  // namespace qx::compiled
