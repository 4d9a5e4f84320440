#include "statement/compiled/argument.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "statement/compiled/forms.h"
#include "statement/function/call_args.h"

namespace qx::compiled {

namespace {

using node = runtime_type::node;

// The compiled form of one argument tree, made on the tree's first call and
// kept for good: the root and the token it was made for, its nodes, and the
// misses it met. fast is nullptr while the argument takes the general path
// (nothing compiled, the tree walk, or miss_limit reached); the nodes stay,
// so a thread still running them when another drops them runs on.
struct form {
    const node* at;
    const token_base* token;
    arena nodes;
    std::atomic<const expr*> fast{nullptr};
    std::atomic<std::uint32_t> misses{0};

    form(const node* at, const token_base* token) noexcept : at(at), token(token) {}
};

// Every form, by index, in chunks that never move: a reader finds a form
// without a lock while another thread adds one. A root keeps its form's
// index in its node's fixed_slot, which only a name's node uses otherwise:
// every new node has it zero, so a root made after a program's trees were
// freed, at a freed root's address, never finds that root's form. Index 0 is
// no form.
constexpr std::uint32_t chunk_bits = 10;
constexpr std::uint32_t chunk_size = std::uint32_t{1} << chunk_bits;
constexpr std::uint32_t chunk_count = 4096;

constinit std::atomic<std::atomic<form*>*> chunks[chunk_count] = {};
constinit std::mutex making;
// The next index given out; guarded by making.
constinit std::uint32_t next_index = 1;

form* form_at(std::uint32_t i) noexcept {
    if (i >= chunk_count * chunk_size) return nullptr;
    std::atomic<form*>* c = chunks[i >> chunk_bits].load(std::memory_order_acquire);
    return c ? c[i & (chunk_size - 1)].load(std::memory_order_acquire) : nullptr;
}

// The form of the argument at e, made now unless another thread made it
// meanwhile; nullptr for a name or a constant (the call reads those itself)
// and once every index is given out.
[[gnu::noinline]] form* learn(const node* e) {
    const token_base* t = e->data;
    if (!t || t->type() == token_types::id || t->type() == token_types::value) return nullptr;
    const std::lock_guard<std::mutex> lock(making);
    if (const std::uint32_t i = __atomic_load_n(&e->fixed_slot, __ATOMIC_ACQUIRE)) return form_at(i);
    const std::uint32_t i = next_index;
    if (i >= chunk_count * chunk_size) return nullptr;
    std::atomic<std::atomic<form*>*>& chunk = chunks[i >> chunk_bits];
    if (!chunk.load(std::memory_order_relaxed)) chunk.store(new std::atomic<form*>[chunk_size](), std::memory_order_release);
    auto f = std::make_unique<form>(e, t);
    // A name or a constant in parentheses stays general: the general path
    // hands on its record, which no node gives.
    const node* root = unwrap(e);
    if (!tree_walk_only() && root && root->data && root->data->type() == token_types::signal)
        f->fast.store(compile(root, f->nodes), std::memory_order_relaxed);
    form* made = f.release();
    chunk.load(std::memory_order_relaxed)[i & (chunk_size - 1)].store(made, std::memory_order_release);
    __atomic_store_n(&e->fixed_slot, i, __ATOMIC_RELEASE);
    next_index = i + 1;
    return made;
}

[[gnu::noinline]] void missed(form& f) noexcept {
    if (f.misses.fetch_add(1, std::memory_order_relaxed) + 1 >= miss_limit)
        f.fast.store(nullptr, std::memory_order_relaxed);
}

}  // namespace

bool argument(runtime_type& rt, const node* e, any& slot) {
    const std::uint32_t i = __atomic_load_n(&e->fixed_slot, __ATOMIC_ACQUIRE);
    form* f = i ? form_at(i) : learn(e);
    if (!f || f->at != e || f->token != e->data) [[unlikely]]
        return false;
    const expr* x = f->fast.load(std::memory_order_relaxed);
    if (!x) return false;
    value v;
    if (!(*x)(rt, v)) [[unlikely]] {
        missed(*f);
        return false;
    }
    switch (v.k) {
        case kind::number:
            slot.content = v.n.is_integer ? call_args::new_integer(v.n.value.i) : call_args::new_number(v.n);
            return true;
        case kind::boolean:
            slot.content = call_args::new_number_record(any::new_holder<bool>(v.b));
            return true;
        case kind::record:
            call_args::put(slot, *v.rec);
            return true;
    }
    return false;
}

}  // namespace qx::compiled
