// A registry of every live object of one class hierarchy. The hierarchy's base
// class routes its class operator new and delete here; objects that only point at
// each other (tokens, statements, generators) are then freed all together.
#pragma once
#include <cstddef>
#include <new>
#include <vector>

namespace qx {

// Base is the hierarchy's base class (with a virtual destructor); Set is a hash set
// of Base*, named by the user so that this layer depends on no container library.
template <class Base, class Set>
class object_registry {
public:
    // For Base::operator new: storage for one object, registered before it is built.
    void* allocate(std::size_t size) {
        void* p = ::operator new(size);
        try {
            objects.insert(static_cast<Base*>(p));
        } catch (...) {
            ::operator delete(p);
            throw;
        }
        return p;
    }

    // For Base::operator delete: an object deleted on its own leaves the registry,
    // so collection does not free it twice.
    void deallocate(void* p) noexcept {
        objects.erase(static_cast<Base*>(p));
        ::operator delete(p);
    }

    bool contains(const Base* p) const { return objects.contains(const_cast<Base*>(p)); }
    std::size_t size() const noexcept { return objects.size(); }
    bool empty() const noexcept { return objects.empty(); }

    // Calls release(p) on every object, the first step of collection, taken while
    // every object still exists. A release may run script code that makes or
    // deletes objects: the walk goes over a snapshot and skips those gone since.
    template <class Release>
    void release_each(Release release) noexcept {
        std::vector<Base*> all(objects.begin(), objects.end());
        for (Base* p : all)
            if (objects.contains(p)) release(p);
    }

    // Runs every object's destructor and empties the registry. A destructor may run
    // script code that makes new objects: they land in a fresh registry and go in
    // the next round. A destructor must not delete another registered object.
    void destroy_all() noexcept {
        while (!objects.empty()) {
            Set batch;
            batch.swap(objects);
            for (Base* p : batch) delete p;
        }
    }

private:
    Set objects;
};

}  // namespace qx
