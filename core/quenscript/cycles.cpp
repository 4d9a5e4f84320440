#include "quenscript/cycles.h"

#include <mutex>
#include <vector>

#include "quenscript/allocator.h"
#include "quenscript/hash_map.h"

namespace qx_impl {

thread_local constinit pointer_keeper keep_released_pointer = nullptr;

namespace {

tracked_holder* head = nullptr;
std::size_t count = 0;
// Kept payloads are kept by the thread that collects (the pools' thread).
using kept_release_fn = void (*)() noexcept;
thread_local constinit kept_release_fn kept_release = nullptr;
std::size_t visited = 0;
// Taken only while worker threads run, as the pools step aside then.
std::mutex list_lock;

template <class F>
void with_list(F&& f) noexcept {
    if (pools_usable()) {
        f();
        return;
    }
    std::lock_guard<std::mutex> guard(list_lock);
    f();
}

using record = any::proxy;

// What one payload or shared object holds.
struct node {
    std::vector<record*> records;
    std::vector<std::size_t> shared;  // node indexes
};

struct shared_object {
    long shares = 0;
    long inside = 0;  // shares held by listed payloads
    value_visitor::shared_clear clear = nullptr;
};

// The graph of listed payloads, the shared objects they reach and the records
// they hold, with what is alive marked.
class graph final : public value_visitor {
public:
    std::vector<tracked_holder*> holders;
    std::vector<node> nodes;  // holders first, then shared objects
    std::vector<shared_object> objects;
    std::vector<const void*> object_keys;

    explicit graph(std::vector<tracked_holder*> list) : holders(std::move(list)), nodes(holders.size()) {
        holder_index.reserve(holders.size());
        for (std::size_t i = 0; i < holders.size(); ++i)
            holder_index.emplace(static_cast<const any::baseHolder*>(holders[i]), i);
        for (std::size_t i = 0; i < holders.size(); ++i) {
            current = i;
            holders[i]->visit_values(*this);
        }
    }

    void value(const any& v) override {
        if (!v.content) return;
        nodes[current].records.push_back(v.content);
        ++inside_refs[v.content];
    }

    void shared(const void* object, long shares, shared_reach reach, shared_clear clear) override {
        auto [it, fresh] = object_index.try_emplace(object, nodes.size());
        const std::size_t index = it->second;
        nodes[current].shared.push_back(index);
        if (fresh) {
            nodes.emplace_back();
            objects.push_back(shared_object{shares, 0, clear});
            object_keys.push_back(object);
        }
        ++objects[index - holders.size()].inside;
        if (fresh) {
            const std::size_t outer = current;
            current = index;
            reach(object, *this);
            current = outer;
        }
    }

    // Marks what is reached from outside the listed payloads.
    void mark() {
        alive.assign(nodes.size(), false);
        std::vector<bool> named(holders.size(), false);  // held by some record we saw
        for (const auto& [r, inside] : inside_refs) {
            auto h = holder_index.find(r->data);
            if (h != holder_index.end()) {
                named[h->second] = true;
                record_of.emplace(h->second, r);
            }
        }
        for (const auto& [r, inside] : inside_refs)
            if (r->refcount > inside) reach_record(r);
        for (std::size_t i = 0; i < holders.size(); ++i)
            if (!named[i]) push(i);
        for (std::size_t j = 0; j < objects.size(); ++j)
            if (objects[j].shares > objects[j].inside) push(holders.size() + j);
        while (!pending.empty()) {
            const std::size_t n = pending.back();
            pending.pop_back();
            for (record* r : nodes[n].records) reach_record(r);
            for (std::size_t s : nodes[n].shared) push(s);
        }
    }

    bool alive_node(std::size_t n) const { return alive[n]; }
    record* record_of_holder(std::size_t i) const {
        auto it = record_of.find(i);
        return it == record_of.end() ? nullptr : it->second;
    }

private:
    std::size_t current = 0;
    // By the address a record holds, which is where the listed payload begins.
    qx::flat_hash_map<const any::baseHolder*, std::size_t> holder_index;
    qx::flat_hash_map<const void*, std::size_t> object_index;
    qx::flat_hash_map<record*, long> inside_refs;
    qx::flat_hash_map<std::size_t, record*> record_of;
    qx::flat_hash_set<record*> reached;
    std::vector<bool> alive;
    std::vector<std::size_t> pending;

    void push(std::size_t n) {
        if (alive[n]) return;
        alive[n] = true;
        pending.push_back(n);
    }
    void reach_record(record* r) {
        if (!reached.insert(r).second || !r->data) return;
        auto h = holder_index.find(r->data);
        if (h != holder_index.end()) push(h->second);
    }
};

std::vector<tracked_holder*> listed() {
    std::vector<tracked_holder*> out;
    out.reserve(count);
    for (tracked_holder* h = head; h; h = h->next) out.push_back(h);
    visited += out.size();
    return out;
}

// A garbage payload with a handle on its record, which keeps it in place.
struct held_garbage {
    any keep;
    tracked_holder* payload;
    // Script code (a finalizer) may have moved the payload out of its record since.
    bool still_there() const noexcept { return keep.content && keep.content->data == payload; }
};

}  // namespace

tracked_holder::tracked_holder() noexcept {
    with_list([this] {
        next = head;
        if (head) head->prev = this;
        head = this;
        ++count;
    });
}

tracked_holder::~tracked_holder() {
    with_list([this] {
        if (prev)
            prev->next = next;
        else
            head = next;
        if (next) next->prev = prev;
        --count;
    });
}

void set_kept_release(void (*release)() noexcept) noexcept { kept_release = release; }

std::size_t tracked_count() noexcept {
    if (kept_release) kept_release();
    return count;
}

std::size_t visited_count() noexcept { return visited; }

namespace {

std::size_t collect_once() {
    // Finalizers may make garbage reachable again, or leave more of it: a few
    // rounds settle that; a finalizer runs once in any case.
    for (int round = 0; round < 4; ++round) {
        graph g(listed());
        g.mark();
        std::vector<held_garbage> garbage;
        for (std::size_t i = 0; i < g.holders.size(); ++i) {
            if (g.alive_node(i)) continue;
            record* r = g.record_of_holder(i);
            if (!r) continue;
            ++r->refcount;
            garbage.push_back(held_garbage{any(r), g.holders[i]});
        }
        if (garbage.empty()) return 0;

        // Finalizers run while every value is whole; what they did is looked at
        // again before anything is let go.
        bool finalized = false;
        for (held_garbage& item : garbage)
            if (item.still_there()) finalized |= item.payload->finalize_early();
        if (finalized) continue;

        for (held_garbage& item : garbage)
            if (item.still_there()) item.payload->drop_values();
        for (std::size_t j = 0; j < g.objects.size(); ++j)
            if (!g.alive_node(g.holders.size() + j)) g.objects[j].clear(g.object_keys[j]);
        return garbage.size();  // the handles go now, and the payloads with them
    }
    return 0;
}

}  // namespace

std::size_t collect_cycles() {
    // Script code that a collection runs (a finalizer, a fiber's unwinding) may
    // reach a point that collects: the graph of the outer one is then in use.
    static bool collecting = false;
    if (!pools_usable() || collecting) return 0;
    struct in_collection {
        in_collection() { collecting = true; }
        ~in_collection() { collecting = false; }
    } guard;
    if (kept_release) kept_release();
    return collect_once();
}

}  // namespace qx_impl
