#include "runtime/layout.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/domain.h"

namespace qx {

namespace {

// Longer sequences are left to the search: comparing them would cost what it saves.
constexpr std::size_t max_names = 64;
// A bound on what a program that keeps adding names in new orders can make us keep.
constexpr std::size_t max_layouts = std::size_t(1) << 16;

// One sequence of kept names; never freed, so its identity is never given again.
struct layout_record {
    scope_identity id;
    std::vector<const std::string*> names;

    bool holds(const scope_key* keys, std::size_t n) const noexcept {
        if (names.size() != n) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (names[i] != keys[i].name) return false;
        return true;
    }
};

struct names_hash {
    std::size_t operator()(const std::vector<const std::string*>& v) const noexcept {
        std::size_t h = v.size();
        for (const std::string* p : v) h = (h ^ std::hash<const void*>{}(p)) * 0x100000001b3ULL;
        return h;
    }
};

struct layout_table {
    std::mutex lock;
    std::unordered_map<std::vector<const std::string*>, std::unique_ptr<layout_record>, names_hash> by_names;
};

// Never destroyed: scopes alive during static destruction may still ask.
layout_table& table() {
    static layout_table* t = new layout_table;
    return *t;
}

// The layouts this thread met last: most scopes asked about are instances of a
// few structs, each new one built like the one before. Records live forever, so
// the pointers here never dangle.
constexpr std::size_t recent_count = 8;
thread_local const layout_record* recent[recent_count] = {};
thread_local std::size_t recent_next = 0;

const layout_record* intern(const scope_key* keys, std::size_t n) {
    std::vector<const std::string*> names(n);
    for (std::size_t i = 0; i < n; ++i) names[i] = keys[i].name;
    layout_table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.by_names.find(names);
    if (it != t.by_names.end()) return it->second.get();
    if (t.by_names.size() >= max_layouts) return nullptr;
    auto record = std::make_unique<layout_record>(layout_record{new_scope_identity() | layout_identity_bit, names});
    const layout_record* r = record.get();
    t.by_names.emplace(std::move(names), std::move(record));
    return r;
}

}  // namespace

namespace detail {
const bool layouts_off_by_environment = [] {
    const char* v = std::getenv("QX_TEST_NAMES_BY_LOOKUP");
    return v && *v && std::string_view(v) != "0";
}();
std::atomic<int> layouts_forced{-1};
}  // namespace detail

scope_identity layout_of(const scope_key* keys, std::size_t n) noexcept {
    if (n == 0 || n > max_names) return 0;
    for (const layout_record* r : recent)
        if (r && r->holds(keys, n)) return r->id;
    try {
        const layout_record* r = intern(keys, n);
        if (!r) return 0;
        recent[recent_next] = r;
        recent_next = (recent_next + 1) % recent_count;
        return r->id;
    } catch (...) {
        return 0;  // out of memory: the search serves
    }
}

void set_member_layouts_off(bool off) noexcept {
    detail::layouts_forced.store(off ? 1 : 0, std::memory_order_relaxed);
}

}  // namespace qx
