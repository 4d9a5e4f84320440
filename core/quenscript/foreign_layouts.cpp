#include "quenscript/foreign_layouts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <list>
#include <new>
#include <string>
#include <typeinfo>

#include "quenscript/any.h"
#include "quenscript/shared_scalars.h"
#include "quenscript/value_types.h"

namespace qx::foreign {

std::uint64_t deque_reach_missing = std::uint64_t{1} << 63;
bool list_nodes_trusted = false;
holder_words holders{};

namespace {

// ---- the deque's blocks

// A deque of 8-byte elements (the length of a value's handle): each element,
// the places just past the end, and far past it.
bool reach_agrees(const std::deque<std::uint64_t>& d) noexcept {
    for (std::uint64_t at = 0; at < d.size() + 4; ++at)
        if (deque_reach(d, at) != (at < d.size() ? &d[at] : nullptr)) return false;
    for (std::uint64_t at : {std::uint64_t{1} << 20, std::uint64_t{1} << 40, (std::uint64_t{1} << 63) - 1})
        if (deque_reach(d, at) != nullptr) return false;
    return true;
}

// ---- the list's nodes

// The node the last allocation gave, for the check alone.
const void* last_node = nullptr;

template <class T>
struct recording_allocator {
    using value_type = T;
    recording_allocator() noexcept = default;
    template <class U>
    recording_allocator(const recording_allocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        T* p = static_cast<T*>(::operator new(n * sizeof(T)));
        last_node = p;
        return p;
    }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(p); }
    friend bool operator==(const recording_allocator&, const recording_allocator&) noexcept { return true; }
};

// ---- holders' first words

// A holder's first word when the holder is one of T as its type tells.
template <class T>
const void* word_of_holder(const qx_impl::any::baseHolder& h) noexcept {
    return typeid(h) == typeid(qx_impl::any::holder<T>) ? first_word(&h) : nullptr;
}

holder_words learn_holder_words() noexcept {
    using qx_impl::any;
    const any::holder<qx::numeric> number{qx::numeric(0.5)};
    const any::holder<bool> boolean{true};
    const any::holder<qx::callable> callable{qx::callable{}};
    const any::holder<std::string> text{std::string()};
    const any::holder<qx::pointer> pointer{qx::pointer{}};
    holder_words w;
    w.number = word_of_holder<qx::numeric>(number);
    w.boolean = word_of_holder<bool>(boolean);
    w.callable = word_of_holder<qx::callable>(callable);
    w.pointer = word_of_holder<qx::pointer>(pointer);
    // The shared holders that most numbers and booleans are held by carry the
    // same word; no two types share one.
    const void* other = word_of_holder<std::string>(text);
    const bool agree = w.number && w.boolean && w.callable && w.pointer && other &&
                       w.pointer != w.number && w.pointer != w.boolean && w.pointer != w.callable &&
                       other != w.pointer &&
                       first_word(qx_impl::shared_scalars<qx::numeric>::find_integer(0)) == w.number &&
                       first_word(qx_impl::shared_scalars<bool>::find(false)) == w.boolean &&
                       w.number != w.boolean && w.number != w.callable && w.boolean != w.callable &&
                       other != w.number && other != w.boolean && other != w.callable;
    return agree ? w : holder_words{};
}

// ---- the filebuf's descriptor

#if defined(__GLIBCXX__)
// libstdc++ shows the descriptor only to classes derived from its filebuf
// (the protected _M_file).
class filebuf_reach : std::filebuf {
public:
    static int of(std::filebuf& buf) noexcept { return (buf.*&filebuf_reach::_M_file).fd(); }
};
#endif

int unchecked_descriptor(std::filebuf& buf) noexcept {
#if defined(__GLIBCXX__)
    return buf.is_open() ? filebuf_reach::of(buf) : -1;
#else
    (void)buf;
    return -1;
#endif
}

// What the checks found, kept for force_fallbacks(false).
struct findings {
    bool deque_blocks = false;
    bool list_nodes = false;
    holder_words holders{};
};
findings found;
bool fallbacks_forced = false;

bool filebuf_trusted() noexcept {
    static const bool trusted = check_filebuf_descriptor();
    return trusted && !fallbacks_forced;
}

// Run once, at start-up: a read is trusted only once its check agreed.
const bool checked = [] {
    found.deque_blocks = check_deque_blocks();
    found.list_nodes = check_list_nodes();
    found.holders = learn_holder_words();
    deque_reach_missing = found.deque_blocks ? 0 : std::uint64_t{1} << 63;
    list_nodes_trusted = found.list_nodes;
    holders = found.holders;
    return true;
}();

}  // namespace

bool check_deque_blocks() noexcept {
    try {
        // Grown at both ends past a block each way, then shrunk at the front
        // past a block: blocks full and partly used at either end.
        // Empty, then a few elements in one block, then in two.
        std::deque<std::uint64_t> d;
        if (!reach_agrees(d)) return false;
        for (std::uint64_t k = 0; k < 3; ++k) d.push_back(k);
        if (!reach_agrees(d)) return false;
        d.push_front(9);
        if (!reach_agrees(d)) return false;
        d.clear();
        for (std::uint64_t k = 0; k < 70; ++k) d.push_front(k);
        for (std::uint64_t k = 0; k < 140; ++k) d.push_back(k);
        if (!reach_agrees(d)) return false;
        for (int k = 0; k < 75; ++k) d.pop_front();
        return reach_agrees(d);
    } catch (...) {
        return false;
    }
}

bool check_list_nodes() noexcept {
#if defined(__GLIBCXX__)
    try {
        std::list<std::uint64_t, recording_allocator<std::uint64_t>> l;
        for (std::uint64_t k = 0; k < 3; ++k) {
            l.push_back(k);
            const auto it = std::prev(l.end());
            if (static_cast<const void*>(it._M_node) != last_node) return false;
        }
        l.push_front(9);
        return static_cast<const void*>(l.begin()._M_node) == last_node;
    } catch (...) {
        return false;
    }
#else
    return false;
#endif
}

bool check_holder_words() noexcept { return learn_holder_words().number != nullptr; }

bool check_filebuf_descriptor() noexcept {
    struct stat want;
    if (::stat("/dev/null", &want) != 0) return false;
    std::filebuf closed;
    if (unchecked_descriptor(closed) != -1) return false;
    std::filebuf buf;
    if (!buf.open("/dev/null", std::ios::in)) return false;
    const int fd = unchecked_descriptor(buf);
    struct stat got;
    return fd >= 0 && ::fstat(fd, &got) == 0 && got.st_dev == want.st_dev && got.st_ino == want.st_ino &&
           got.st_rdev == want.st_rdev;
}

void force_fallbacks(bool on) noexcept {
    (void)checked;
    fallbacks_forced = on;
    deque_reach_missing = !on && found.deque_blocks ? 0 : std::uint64_t{1} << 63;
    list_nodes_trusted = !on && found.list_nodes;
    holders = on ? holder_words{} : found.holders;
}

int filebuf_descriptor(std::filebuf& buf) noexcept { return filebuf_trusted() ? unchecked_descriptor(buf) : -1; }

}  // namespace qx::foreign
