#include "runtime/direct_methods.h"

#include <array>
#include <cstdint>
#include <vector>

#include "quenscript/cni/holder.h"

namespace qx {

namespace {

struct direct_entry {
    any method;
    direct_method_fn fn;
    direct_test_fn test;
};

// Every entry, which keeps its callable alive; searched only when the table
// below is full.
std::vector<direct_entry>& entries() {
    static std::vector<direct_entry> list;
    return list;
}

// The same entries in an open-addressed table of fixed size (no allocation), at
// most a quarter full, so that a property read whose site met another holder
// finds its routine in a probe or two. Past that many entries the list answers.
struct direct_slot {
    const any::baseHolder* holder;
    direct_method_fn fn;
    direct_test_fn test;
};
constexpr std::size_t direct_slot_count = 512;
direct_slot direct_slots[direct_slot_count];
std::size_t direct_slots_used = 0;

std::size_t direct_home(const any::baseHolder* h) noexcept {
    const auto p = reinterpret_cast<std::uintptr_t>(h);
    return ((p >> 4) ^ (p >> 13)) & (direct_slot_count - 1);
}

std::array<direct_function, direct_function_limit> direct_functions;
std::size_t direct_function_count = 0;

}  // namespace

void register_direct_function(std::string_view name, const std::type_info& holder, direct_method_fn fn) {
    if (direct_function_index(name) >= 0 || direct_function_count == direct_function_limit) return;
    direct_functions[direct_function_count++] = direct_function{name, &holder, fn};
}

int direct_function_index(std::string_view name) noexcept {
    for (std::size_t k = 0; k < direct_function_count; ++k)
        if (direct_functions[k].name == name) return static_cast<int>(k);
    return -1;
}

const direct_function& direct_function_at(std::size_t k) noexcept { return direct_functions[k]; }

direct_method_fn direct_function_of(std::size_t k, const any& callee) noexcept {
    if (!callee.is<callable>()) return nullptr;
    const qx_impl::cni* w = callee.unsafe_val<callable>().func.target<qx_impl::cni>();
    if (!w || !w->holder) return nullptr;
    const direct_function& f = direct_functions[k];
    return typeid(*w->holder) == *f.holder ? f.fn : nullptr;
}

void register_direct_method(const any& method, direct_method_fn fn, direct_test_fn test) {
    if (!method.content) return;
    entries().push_back({method, fn, test});
    if (direct_slots_used >= direct_slot_count / 4) return;
    std::size_t i = direct_home(method.content->data);
    while (direct_slots[i].holder) i = (i + 1) & (direct_slot_count - 1);
    direct_slots[i] = direct_slot{method.content->data, fn, test};
    ++direct_slots_used;
}

namespace {

// The slot or entry of h, as one direct_slot; an empty one when none.
direct_slot direct_of(const any::baseHolder* h) noexcept {
    if (direct_slots_used < entries().size()) {
        for (const direct_entry& e : entries())
            if (e.method.content->data == h) return direct_slot{h, e.fn, e.test};
        return direct_slot{nullptr, nullptr, nullptr};
    }
    for (std::size_t i = direct_home(h);; i = (i + 1) & (direct_slot_count - 1)) {
        if (direct_slots[i].holder == h) return direct_slots[i];
        if (!direct_slots[i].holder) return direct_slot{nullptr, nullptr, nullptr};
    }
}

}  // namespace

direct_method_fn direct_method_of(const any::baseHolder* h) noexcept { return direct_of(h).fn; }

direct_test_fn direct_test_of(const any::baseHolder* h) noexcept { return direct_of(h).test; }

}  // namespace qx
