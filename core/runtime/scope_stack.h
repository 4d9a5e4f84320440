// A stack of scopes that keeps the scopes it pops: a call pops its scope and the
// next call pushes one at the same place, so the storage of the popped scope
// serves again, without a destructor, a constructor or an allocation.
#pragma once
#include <cstddef>
#include <iterator>
#include <vector>

namespace qx {

// T: emptied before it is popped (pop_back empties it first when needed). A kept
// element is pushed again as it is: emptying gave it its fresh identity.
template <class T>
class retaining_stack {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<T*>;

    retaining_stack() = default;
    explicit retaining_stack(std::size_t count) : items(count), live(count) {}

    std::size_t size() const noexcept { return live; }
    bool empty() const noexcept { return live == 0; }
    void reserve(std::size_t count) { items.reserve(count); }
    std::size_t capacity() const noexcept { return items.capacity(); }

    T& operator[](std::size_t i) noexcept { return items[i]; }
    const T& operator[](std::size_t i) const noexcept { return items[i]; }
    T& front() noexcept { return items.front(); }
    const T& front() const noexcept { return items.front(); }
    T& back() noexcept { return items[live - 1]; }
    const T& back() const noexcept { return items[live - 1]; }
    T* data() noexcept { return items.data(); }
    const T* data() const noexcept { return items.data(); }
    T* begin() noexcept { return items.data(); }
    T* end() noexcept { return items.data() + live; }
    const T* begin() const noexcept { return items.data(); }
    const T* end() const noexcept { return items.data() + live; }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }

    // Growing past the kept elements relocates every element, as a vector does.
    T& emplace_back() {
        if (live < items.size()) return items[live++];
        items.emplace_back();
        ++live;
        return items.back();
    }

    // Empties the innermost element in place (what that runs may push and pop
    // above it), then keeps it for the next push.
    void pop_back() noexcept {
        while (back().size() != 0) back().clear();
        --live;
    }

private:
    std::vector<T> items;
    std::size_t live = 0;
};

}  // namespace qx
