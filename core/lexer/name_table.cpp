#include "lexer/name_table.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace qx {

namespace {

struct name_table {
    std::mutex lock;
    // By hash; the texts live on the heap and are never freed.
    std::unordered_multimap<std::size_t, const std::string*> by_hash;
};

// Never destroyed: scopes that outlive static destruction may still refer to its texts.
name_table& table() {
    static name_table* t = new name_table;
    return *t;
}

}  // namespace

const std::string* intern_name(std::string_view name, std::size_t hash) {
    name_table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto [b, e] = t.by_hash.equal_range(hash);
    for (; b != e; ++b)
        if (*b->second == name) return b->second;
    auto text = std::make_unique<const std::string>(name);
    t.by_hash.emplace(hash, text.get());
    return text.release();
}

}  // namespace qx
