#include "statement/compiled/append.h"

#include <string>
#include <utility>

#include "runtime/eval/sum_operands.h"
#include "runtime/eval/text_room.h"

namespace qx::compiled {

// Names of their own: a batched build puts this file beside others.
namespace {
namespace append_steps {

using operands = sum_operands;

// Every operand a text other than the target's own: appended to it in order,
// which leaves what the sum appended at once leaves.
[[gnu::always_inline]] inline bool all_texts(const operands& ops) noexcept {
    if (!ops.leftmost.is<std::string>()) return false;
    for (std::size_t i = 0; i < ops.k; ++i)
        if (!ops.right[i].is<std::string>()) return false;
    return true;
}

// Room for a text that keeps growing: a long one takes four times what it
// needs in whole huge pages (text_room.h), so a long build copies itself and
// touches fresh pages less often.
void reserve_growing(std::string& s, std::size_t room) {
    if (room <= s.capacity() || grow_long_text(s, room)) return;
    s.reserve(room);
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

}  // namespace append_steps
}  // namespace

void run_append(const line& f, runtime_type& rt) {
    using namespace append_steps;
    operands ops;
    ops.eval(rt, unwrap(f.root->right));
    // A sum of texts cannot fail: the name is read after it, as the general
    // path reads it.
    if (all_texts(ops) && append_in_place(f.target.get(rt), ops)) [[likely]]
        return;
    append_general(f, rt, ops);
}

}  // namespace qx::compiled
