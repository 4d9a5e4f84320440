// Every read of a layout this code base does not own: the private members of
// the standard library's deque and list, the words of a std::function, the
// first word (the vtable) of a value's holder, the descriptor inside
// libstdc++'s filebuf. Each read is checked once against what the public
// interface gives, before it is trusted (foreign_layouts.cpp runs the checks
// at start-up; the words of a std::function are learnt, by the same check, by
// the layer that knows the target type), and each has a fallback for when the
// check fails: the public interface, or a miss that sends the caller to its
// general path. Nothing else reads such a layout.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iosfwd>

namespace qx::foreign {

// ---- What the checks found ------------------------------------------------

// Hidden, as every name of the core: read straight, not through the table of
// a shared object's imports.
// False until the start-up check of list_node ran, and for good should it fail.
[[gnu::visibility("hidden")]] extern bool list_nodes_trusted;

// The checks, each true when its read agrees with the public interface here.
bool check_deque_blocks() noexcept;
bool check_list_nodes() noexcept;
bool check_holder_words() noexcept;
bool check_filebuf_descriptor() noexcept;

// For tests: every read takes its fallback from now on (true), or what the
// checks found again (false).
void force_fallbacks(bool on) noexcept;

// ---- std::deque -----------------------------------------------------------

// The length of the blocks libstdc++'s deque keeps elements of n bytes in.
inline constexpr std::size_t deque_block_length(std::size_t n) noexcept { return n < 512 ? 512 / n : 1; }

// The element at `at`, or nullptr past the end, worked out from the first
// element's place among equal blocks behind a map of block pointers, without
// the size, which costs more than the reach itself. Unchecked: used by the
// check, and by the two reads below.
template <class T, class A>
[[gnu::always_inline]] inline const T* deque_reach(const std::deque<T, A>& d, std::uint64_t at,
                                                   std::uint64_t missing = 0) noexcept {
#if defined(__GLIBCXX__)
    constexpr std::uint64_t block = deque_block_length(sizeof(T));
    static_assert((block & (block - 1)) == 0, "a block length of a power of two divides by a shift");
    // A deque in one block (most arrays of a few elements): the element
    // straight from the first. missing, 2^63, is past every such deque.
    if (d.begin()._M_node == d.end()._M_node) [[likely]] {
        const T* const first = d.begin()._M_cur;
        if ((at | missing) >= static_cast<std::uint64_t>(d.end()._M_cur - first)) return nullptr;
        // An element's address: callers need not test it.
        if (!(first + at)) __builtin_unreachable();
        return first + at;
    }
    // The other fields read from here on only: the empty asm hides where dp
    // points, so that the compiler cannot read them ahead of the test above
    // and hold them in registers the one-block case would have to save.
    const std::deque<T, A>* dp = &d;
    asm("" : "+r"(dp));
    const auto b = dp->begin();
    const auto e = dp->end();
    // at is below 2^63 and the offset in a block below its length: no wrap.
    // missing, 2^63, puts the offset past every deque.
    const std::uint64_t off = (at + static_cast<std::uint64_t>(b._M_cur - b._M_first)) | missing;
    const std::uint64_t node = off / block;
    const auto nodes = static_cast<std::uint64_t>(e._M_node - b._M_node);
    if (node < nodes) return b._M_node[node] + off % block;
    if (node == nodes && off % block < static_cast<std::uint64_t>(e._M_cur - e._M_first))
        return e._M_first + off % block;
    return nullptr;
#else
    return missing || at >= d.size() ? nullptr : &d[at];
#endif
}

// 0 once the start-up check trusts the reach; until then, and for good should
// the check fail, 2^63, with which deque_reach_or_miss misses every element.
[[gnu::visibility("hidden")]] extern std::uint64_t deque_reach_missing;

// The element at `at` of d, or nullptr (a miss) where the reach is not
// trusted: for a caller whose own general path answers a miss as it answers
// an index past the end. One instruction dearer than the unchecked reach, and
// no branch.
template <class T, class A>
[[gnu::always_inline]] inline const T* deque_reach_or_miss(const std::deque<T, A>& d, std::uint64_t at) noexcept {
    return deque_reach(d, at, deque_reach_missing);
}

// The element at `at` of d, or nullptr past its end: from the blocks, and
// through size() and operator[] where they missed it.
template <class T, class A>
[[gnu::always_inline]] inline const T* deque_at(const std::deque<T, A>& d, std::uint64_t at) noexcept {
    if (const T* e = deque_reach_or_miss(d, at)) [[likely]]
        return e;
    return at < d.size() ? &d[at] : nullptr;
}

// ---- std::list ------------------------------------------------------------

// The node a list iterator (not an end) stands on, as the list's allocator
// gave it; nullptr where the read is not trusted.
template <class Iterator>
[[gnu::always_inline]] inline const void* list_node(const Iterator& it) noexcept {
#if defined(__GLIBCXX__)
    if (list_nodes_trusted) [[likely]]
        return it._M_node;
#else
    (void)it;
#endif
    return nullptr;
}

// ---- A holder's first word ------------------------------------------------

// The first word of an object with virtual functions: in the Itanium C++ ABI
// its vtable pointer, which tells a holder's type in one compare.
[[gnu::always_inline]] inline const void* first_word(const void* object) noexcept {
    const void* w;
    std::memcpy(&w, object, sizeof w);
    return w;
}

// The first words of this core's holders of numbers, booleans, callables and
// pointers, read at start-up from holders made then and checked against their types;
// nullptr, which no holder carries, before that and should the check fail: a
// compare with it only misses, and the caller tells the type the long way. A
// holder of the same type from another copy of the core (a module's) carries
// another word, and takes the long way too.
struct holder_words {
    const void* number = nullptr;
    const void* boolean = nullptr;
    const void* callable = nullptr;
    const void* pointer = nullptr;
};
[[gnu::visibility("hidden")]] extern holder_words holders;

// ---- std::function ----------------------------------------------------------

// libstdc++'s std::function is four words: its target in the first two (in
// place when it fits there, else on the heap with the first word pointing at
// it), then a manager, one per target type, and an invoker.
inline constexpr std::size_t function_words = 4;
inline constexpr std::size_t manager_word = 2;
// What a word not learnt holds: no manager (not even an empty wrapper's null)
// and no pointer has this value.
inline constexpr std::uintptr_t unknown_word = 1;

// Word i of an object.
template <class T>
[[gnu::always_inline]] inline std::uintptr_t word_of(const T& object, std::size_t i) noexcept {
    std::uintptr_t v;
    std::memcpy(&v, reinterpret_cast<const char*>(&object) + i * sizeof v, sizeof v);
    return v;
}

// The check of one target type's words, made on a probe wrapper w holding
// such a target: the manager word every wrapper of that type carries, when
// w's first word is `first` (the target's address that target() gives, or,
// for a target that fits in place, the pointer that is its first member);
// unknown_word otherwise, which no wrapper matches (the fallback: the caller
// asks target()).
template <class Wrapper>
std::uintptr_t manager_if_first(const Wrapper& w, const void* first) noexcept {
    static_assert(sizeof(Wrapper) == function_words * sizeof(void*));
    return first && word_of(w, 0) == reinterpret_cast<std::uintptr_t>(first) ? word_of(w, manager_word) : unknown_word;
}

// The manager word of w.
template <class Wrapper>
[[gnu::always_inline]] inline std::uintptr_t manager_of(const Wrapper& w) noexcept {
    return word_of(w, manager_word);
}

// The pointer in w's first word, for a wrapper whose manager is one learnt by
// manager_if_first: the target, or the pointer the target holds first.
template <class T, class Wrapper>
[[gnu::always_inline]] inline const T* first_pointer(const Wrapper& w) noexcept {
    return reinterpret_cast<const T*>(word_of(w, 0));
}

// ---- std::filebuf -----------------------------------------------------------

// The descriptor of an open file stream's buffer: -1 for a closed one, and
// where the read is not trusted (its check, made once before the first read
// on a file of its own, did not agree), so that the caller leaves the file as
// it is.
int filebuf_descriptor(std::filebuf& buf) noexcept;

}  // namespace qx::foreign
