// A stack of scopes that keeps the scopes it pops: a call pops its scope and the
// next call pushes one at the same place, so the storage of the popped scope
// serves again, without a destructor, a constructor or an allocation.
//
// Below its first element it keeps Guards elements that are never pushed: a read
// Guards - 1 elements out from the innermost one (from_top) always lands on an
// element, a guard when the stack is shallower, so it needs no test of the depth.
// A guard is an element as made by its default constructor and never changes.
#pragma once
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace qx {

// T: emptied before it is popped (pop_back empties it first when needed). A kept
// element is pushed again as it is: emptying gave it its fresh identity. One
// popped by pop_back_as_is is left to its owner's next push to check.
template <class T, std::size_t Guards>
class retaining_stack {
    static_assert(Guards >= 1, "the innermost pointer of an empty stack is the last guard");

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<T*>;
    using const_reverse_iterator = std::reverse_iterator<const T*>;

    static constexpr std::size_t guards = Guards;

    retaining_stack() : items(Guards) { renew_last(); }
    explicit retaining_stack(std::size_t count) : items(Guards + count), live(count) { renew_last(); }
    retaining_stack(const retaining_stack&) = delete;
    retaining_stack& operator=(const retaining_stack&) = delete;

    std::size_t size() const noexcept { return live; }
    bool empty() const noexcept { return live == 0; }
    // Reserving relocates the elements, as a vector does.
    void reserve(std::size_t count) {
        items.reserve(Guards + count);
        renew_last();
    }
    std::size_t capacity() const noexcept { return items.capacity() - Guards; }

    T& operator[](std::size_t i) noexcept { return items[Guards + i]; }
    const T& operator[](std::size_t i) const noexcept { return items[Guards + i]; }
    T& front() noexcept { return items[Guards]; }
    const T& front() const noexcept { return items[Guards]; }
    T& back() noexcept { return *last; }
    const T& back() const noexcept { return *last; }
    T* data() noexcept { return items.data() + Guards; }
    const T* data() const noexcept { return items.data() + Guards; }
    T* begin() noexcept { return data(); }
    T* end() noexcept { return data() + live; }
    const T* begin() const noexcept { return data(); }
    const T* end() const noexcept { return data() + live; }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }

    // The element depth places out from the innermost one, for depth below
    // Guards: a guard when the stack holds depth elements or fewer.
    T& from_top(std::size_t depth) noexcept { return last[-static_cast<std::ptrdiff_t>(depth)]; }

    // Growing past the kept elements relocates every element, as a vector does.
    // An element popped as it is (pop_back_as_is) and met by this push forgets
    // what it kept: one test of the element itself, no record of where such
    // elements are to keep up on every call.
    T& emplace_back() {
        T* next = last + 1;
        if (next == end_of_items()) [[unlikely]]
            return push_new();
        if (next->has_kept_names()) [[unlikely]]
            next->forget_names();
        ++live;
        return *(last = next);
    }
    // As emplace_back, but an element popped as it is comes back as it is: its
    // owner checks it (a call's scope kept with its names). Inline: a call of
    // the same function at the same place takes this path every time.
    [[gnu::always_inline]] T& emplace_back_keeping() {
        T* next = last + 1;
        if (next == end_of_items()) [[unlikely]]
            return push_new();
        ++live;
        return *(last = next);
    }

    // Empties the innermost element in place (what that runs may push and pop
    // above it, even relocating the stack), then keeps it for the next push.
    void pop_back() noexcept {
        while (back().size() != 0) back().clear();
        --live;
        renew_last();
    }

    // pop_back for an innermost element that is empty already: nothing to
    // empty, so nothing runs before it goes. Inline: most calls without
    // parameters end so.
    [[gnu::always_inline]] void pop_back_empty() noexcept {
        --live;
        --last;
    }

    // Pops the innermost element as it is: one whose owner left in it only
    // what the next push at this place checks for (domain_manager's kept call
    // scopes).
    // Nothing runs here that could relocate the stack: the innermost pointer
    // steps down without being recomputed.
    [[gnu::always_inline]] void pop_back_as_is() noexcept {
        --live;
        --last;
    }

private:
    void renew_last() noexcept { last = items.data() + Guards + live - 1; }
    T* end_of_items() noexcept { return std::to_address(items.end()); }

    // A push past every element there: a new one, which keeps nothing.
    [[gnu::noinline]] T& push_new() {
        items.emplace_back();
        ++live;
        renew_last();
        return *last;
    }

    std::vector<T> items;
    // The innermost element, or the last guard when the stack is empty: what a
    // read by depth starts from, kept so that it costs one load.
    T* last = nullptr;
    std::size_t live = 0;
};

}  // namespace qx
