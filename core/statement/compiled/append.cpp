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

// New room for a long text, made ready before anything is written to it: the
// whole huge pages inside [p, p + n) are offered as such, and the ordinary
// pages in front of them (which the copy of the text and the next appends
// fill) are mapped in one call. Either way the writes then fault once per
// huge page instead of once per page. Only advice: where the system takes
// neither, the memory stays as it was.
void prepare_room(char* p, std::size_t n) noexcept {
#if defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
    constexpr std::uintptr_t page = 4096;
    constexpr std::uintptr_t huge = std::uintptr_t(1) << 21;
    const auto first = reinterpret_cast<std::uintptr_t>(p);
    const auto start = (first + huge - 1) & ~(huge - 1);
    const auto stop = (first + n) & ~(huge - 1);
    if (stop <= start) return;
    ::madvise(reinterpret_cast<void*>(start), stop - start, MADV_HUGEPAGE);
    const auto head = first & ~(page - 1);
    if (start > head) ::madvise(reinterpret_cast<void*>(head), start - head, MADV_POPULATE_WRITE);
#else
    static_cast<void>(p);
    static_cast<void>(n);
#endif
}

// Room for a text that keeps growing: past a megabyte it takes four times what
// it needs, so a long build copies itself and touches fresh pages less often
// (pages reserved but not yet written cost nothing), its new room made
// ready before the text is copied in.
void reserve_growing(std::string& s, std::size_t room) {
    if (room <= s.capacity()) return;
    constexpr std::size_t large = std::size_t(1) << 20;
    if (room < large || room > s.max_size() / 4) {
        s.reserve(room);
        return;
    }
    std::string grown;
    grown.reserve(room * 4);
    prepare_room(grown.data(), grown.capacity());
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
