// The script value: one pointer onto a shared, reference-counted record, and the
// holders behind it. Values of the built-in types are made through quenscript/any.h,
// which adds their rules.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "quenscript/allocator.h"
#include "quenscript/element_blocks.h"
#include "quenscript/errors.h"
#include "quenscript/numeric.h"
#include "quenscript/type_identity.h"

namespace qx {
class name_space;
}

namespace qx_impl {

// Per-type rules of a holder. Specialise with any of these static members; the
// holder falls back to its defaults for what is missing:
//   static constexpr const char* name;              script type name
//   static bool equal(const T&, const T&);            after the type test
//   static std::uint64_t hash(const T&);
//   static std::int64_t to_integer(const T&);
//   static std::string to_string(const T&);
//   static void detach(T&);                          after duplicate, in a copy
//   static const std::shared_ptr<qx::name_space>& ext();
// A specialisation must be visible wherever values of T are made.
template <class T>
struct value_rules {};

// Highest protection level that modifiable typed access accepts: 1, except while
// the compiler folds constants, when no value may be modified at all.
inline std::int16_t write_limit = 1;

std::string cxx_demangle(const char* name);
[[noreturn]] void throw_no_extension(const char* type_name);

// Booleans and small whole numbers are held by immutable holders that every record
// holding that value shares (shared_scalars below), so a stored scalar costs its
// slot and its record. A reference for writing into such a record, and a step
// of it, first give it a private holder; "=" gives it the new value's shared
// holder (or a private one); every other access reads the shared one.
template <class T>
inline constexpr bool shares_scalars = std::is_same_v<T, bool> || std::is_same_v<T, qx::numeric>;

// The value of a shared holder's mark; a private one has 0. Only a shared holder
// is sure to carry it (a holder made by an older copy of the core leaves the byte
// unset), so the mark only ever sends a holder down the careful path, which asks
// the holder's own deliverable.
inline constexpr std::uint8_t shared_mark_value = 0xA5;

// The mark sits in bytes that the held value's alignment leaves unused, so the
// layout that modules were built against stays: before a number (aligned to 16),
// after a boolean.
template <class Base>
struct front_mark : Base {
    std::uint8_t shared_mark = 0;
};
struct tail_mark {
    std::uint8_t shared_mark = 0;
};
struct no_mark {};

template <class T>
struct shared_scalars;

class any {
public:
    class baseHolder {
    public:
        virtual ~baseHolder() = default;
        virtual const std::type_info& type() const noexcept = 0;
        // type_key_of(typeid(*this)), kept so that a failing type test needs no name compare.
        virtual std::uint64_t type_key() const noexcept = 0;
        virtual baseHolder* duplicate() const = 0;
        virtual bool compare(const baseHolder* other) const = 0;
        virtual std::int64_t to_integer() const = 0;
        virtual std::string to_string() const = 0;
        virtual std::uint64_t hash() const = 0;
        virtual void detach() = 0;
        virtual void kill() noexcept = 0;
        virtual const std::shared_ptr<qx::name_space>& get_ext() const = 0;
        virtual const char* get_type_name() const noexcept = 0;
    };

    template <class T>
    class holder;

    // 16 bytes: the flag, the level and the count share the first word, so a
    // big array's records take two thirds of the memory (and cache) they took.
    struct proxy {
        bool is_rvalue;
        std::int16_t protect_level;
        // 32 bits cannot overflow: 2^31 handles on one record would take 16 GiB
        // of handles alone.
        std::int32_t refcount;
        baseHolder* data;
    };
    static_assert(sizeof(proxy) == 16);

    using record_pool = qx::allocator_type<proxy, 512>;
    static constinit record_pool allocator;

    proxy* content = nullptr;

    // --- creation -----------------------------------------------------------
    constexpr any() noexcept = default;

    template <class T>
        requires(!std::is_same_v<std::decay_t<T>, any> && !std::is_pointer_v<std::decay_t<T>>)
    explicit any(T&& object) : content(new_record(new_holder<std::decay_t<T>>(std::forward<T>(object)), 0)) {}

    template <class T, class... A>
    static any make(A&&... args) {
        return any(new_record(new_holder<T>(std::forward<A>(args)...), 0));
    }
    template <class T, class... A>
    static any make_protect(A&&... args) {
        return any(new_record(new_holder<T>(std::forward<A>(args)...), 1));
    }
    template <class T, class... A>
    static any make_constant(A&&... args) {
        return any(new_record(new_holder<T>(std::forward<A>(args)...), 2));
    }
    // A record with a private holder even for a value that has a shared one: for
    // a slot that is written in place next (a new map entry, stepped by m[k] += 1),
    // which then needs no holder swap.
    template <class T, class... A>
        requires shares_scalars<T>
    static any make_private(A&&... args) {
        return any(new_record(holder<T>::allocator.alloc(std::forward<A>(args)...), 0));
    }

    // Wraps a holder (fresh from duplicate or new_holder) in a new record.
    static proxy* new_record(baseHolder* data, std::int16_t level) {
        proxy* p;
        try {
            p = static_cast<proxy*>(allocator.take());
        } catch (...) {
            data->kill();
            throw;
        }
        p->is_rvalue = false;
        p->protect_level = level;
        p->refcount = 1;
        p->data = data;
        return p;
    }
    explicit any(proxy* record) noexcept : content(record) {}

    template <class T, class... A>
    static holder<T>* new_holder(A&&... args);

    // --- sharing ------------------------------------------------------------
    any(const any& other) noexcept : content(other.content) {
        if (content) ++content->refcount;
    }
    any(any&& other) noexcept : content(other.content) { other.content = nullptr; }

    any& operator=(const any& other) noexcept {
        if (content != other.content) {
            proxy* old = content;
            content = other.content;
            if (content) ++content->refcount;
            release(old);
        }
        return *this;
    }
    any& operator=(any&& other) noexcept {
        if (this != &other) {
            proxy* old = content;
            content = other.content;
            other.content = nullptr;
            release(old);
        }
        return *this;
    }

    ~any() { release(content); }

    // Drops this handle's reference; the last one kills the holder.
    void recycle() noexcept {
        proxy* old = content;
        content = nullptr;
        release(old);
    }

    static void release(proxy* p) noexcept {
        if (p && --p->refcount == 0) [[unlikely]]
            destroy(p);
    }
    static void destroy(proxy* p) noexcept;

    // Exchanges the values. raw=false or a null side swaps the handles; raw=true
    // swaps the records' holders so every sharer sees it (assignment's form).
    void swap(any& other, bool raw) {
        if (!content || !other.content || !raw) {
            std::swap(content, other.content);
            return;
        }
        if (content->is_rvalue || content->protect_level > 0 || other.content->protect_level > 0)
            throw qv::error("E000J");
        std::swap(content->data, other.content->data);
    }

    // --- typed access -------------------------------------------------------
    template <class T>
    bool is() const noexcept {
        if constexpr (std::is_void_v<T>) {
            return content == nullptr;
        } else {
            if (!content) return false;
            return holder<std::remove_cv_t<T>>::holds(content->data);
        }
    }

    // T = void names the null value's type; there is nothing to reach then, so
    // access fails: "E0006" with a record, "E0005" without.
    template <class T>
    std::add_lvalue_reference_t<T> val() const {
        if constexpr (std::is_void_v<T>) {
            throw qv::error(content ? "E0006" : "E0005");
        } else {
            if (!is<T>()) throw qv::error("E0006");
            if (content->protect_level > write_limit) throw qv::error("E000K");
            return unsafe_val<T>();
        }
    }

    template <class T>
    std::add_lvalue_reference_t<const T> const_val() const {
        if constexpr (std::is_void_v<T>) {
            throw qv::error(content ? "E0006" : "E0005");
        } else {
            if (!is<T>()) throw qv::error("E0006");
            return static_cast<const holder<T>*>(content->data)->held;
        }
    }

    // Modifiable access that ignores constant folding's lock: for reaching into
    // a namespace or structure, which folding may do.
    template <class T>
    T& member_val() const {
        if (!is<T>()) throw qv::error("E0006");
        if (content->protect_level > 1) throw qv::error("E000K");
        return unsafe_val<T>();
    }

    // Unchecked modifiable access for callers that tested is<T>() already. A
    // shared scalar holder is first replaced by a private one (seen by every
    // sharer of the record), so reads should take unsafe_cval.
    template <class T>
    T& unsafe_val() const noexcept(!shares_scalars<T>) {
        auto* h = static_cast<holder<T>*>(content->data);
        if constexpr (shares_scalars<T>)
            if (h->marked()) [[unlikely]]
                return own<T>()->held;
        return h->held;
    }

    // Unchecked read access for callers that tested is<T>() already.
    template <class T>
    const T& unsafe_cval() const noexcept {
        return static_cast<const holder<T>*>(content->data)->held;
    }

    // Writes v into a record known to hold a T that may be written (the caller
    // checked both), in place: a record holding a shared holder first takes a
    // private one, so a number stepped again and again (a counter) is written
    // where it is instead of looking up a shared holder on every step.
    template <class T>
        requires shares_scalars<T>
    void unsafe_store(const T& v) const {
        auto* h = static_cast<holder<T>*>(content->data);
        if (h->marked()) [[unlikely]]
            return store_private<T>(v);
        h->held = v;
    }

    // "=" of a value into a record known to hold a T that may be written: like
    // unsafe_assign, a shared holder is not written but swapped for the value's
    // own shared holder (or a fresh one).
    template <class T>
        requires shares_scalars<T>
    [[gnu::always_inline]] void unsafe_set(const T& v) const {
        auto* h = static_cast<holder<T>*>(content->data);
        if (h->marked()) [[unlikely]]
            return replace<T>(new_holder<T>(v));
        h->held = v;
    }

    // "=" of one T record into another, after the same tests: the left record
    // takes the shared holder of the value when there is one (the right one's,
    // or new_holder's), else the value is written into its private holder.
    template <class T>
        requires shares_scalars<T>
    [[gnu::always_inline]] void unsafe_assign(const any& r) const {
        auto* rh = static_cast<holder<T>*>(r.content->data);
        auto* h = static_cast<holder<T>*>(content->data);
        // The marks first: two private holders, the common case, test nothing more.
        if (rh->marked()) {
            if (rh == h) return;  // t = 1 again: the same shared holder
            if (shared_scalars<T>::owns(rh)) [[likely]]
                return replace<T>(rh);
            // Another deliverable's shared holder: its duplicate answers.
            return replace<T>(rh->duplicate());
        }
        if (h->marked()) [[unlikely]]
            return replace<T>(new_holder<T>(rh->held));
        h->held = rh->held;
    }

private:
    // Points the record at a fresh or shared holder of the same type and lets the
    // old one go; one of this deliverable's shared holders needs no kill.
    // The kill goes through the base: the holder may be another deliverable's,
    // whose own kill must run (it ignores that deliverable's shared holders).
    template <class T>
    [[gnu::always_inline]] void replace(baseHolder* fresh) const noexcept {
        baseHolder* old = content->data;
        content->data = fresh;
        if (!shared_scalars<T>::owns(old)) old->kill();
    }

    // The record's own private holder, copied from the one it held.
    template <class T>
    [[gnu::noinline]] holder<T>* own() const {
        auto* h = static_cast<holder<T>*>(content->data);
        holder<T>* fresh = holder<T>::allocator.alloc(h->held);
        replace<T>(fresh);
        return fresh;
    }

    // A store into a shared holder gives the record a private one, out of line
    // so that the stores in the hot loops stay small.
    template <class T>
    [[gnu::noinline]] void store_private(const T& v) const {
        replace<T>(holder<T>::allocator.alloc(v));
    }

public:
    // --- protection ---------------------------------------------------------
    void protect() {
        if (content->protect_level > 1) throw qv::error("E000G");
        content->is_rvalue = false;
        content->protect_level = 1;
    }
    void constant() {
        if (content->protect_level > 2) throw qv::error("E000G");
        content->protect_level = 2;
    }

    // --- queries ------------------------------------------------------------
    bool has_value() const noexcept { return content != nullptr; }
    const std::type_info& type() const noexcept { return content ? content->data->type() : typeid(void); }
    const char* type_name() const noexcept {
        return content ? content->data->get_type_name() : native_name(typeid(void));
    }
    std::string to_string() const { return content ? content->data->to_string() : std::string("Null"); }
    std::uint64_t hash() const { return content ? content->data->hash() : 0; }
    bool operator==(const any& other) const {
        if (!content) return !other.content;
        if (!other.content) return false;
        return content->data->compare(other.content->data);
    }
};

static_assert(sizeof(any) == sizeof(void*));

// Killing a holder whose payload holds values (a container, a pointer, a
// structure...) releases those values, which may kill their holders in turn: as
// deep as the value is. kill_nested frees h with free_now, or, when the kills
// above it are already deep, queues h for the outermost kill of this thread to
// free in a loop, so the native stack stays bounded however deep the value.
void kill_nested(any::baseHolder* h, void (*free_now)(any::baseHolder*) noexcept) noexcept;

// A payload that cannot hold a value: killing it releases nothing.
template <class T>
inline constexpr bool holds_no_values = std::is_trivially_destructible_v<T> || std::is_same_v<T, std::string>;

// Payloads that hold values (containers, pointers, structures...) are listed,
// so that values which hold each other in a cycle, which reference counts alone
// never free, can be found and freed (cycles.h). A type takes part by giving its
// rules a visit and a drop:
//   static void visit(const T&, value_visitor&);     reports every handle held
//   static void drop(T&) noexcept;                   releases every handle held
//   static bool finalize_early(T&);                  optional: runs a finalizer now
class value_visitor;

class tracked_holder : public any::baseHolder {
public:
    tracked_holder() noexcept;
    tracked_holder(const tracked_holder&) = delete;
    tracked_holder& operator=(const tracked_holder&) = delete;
    ~tracked_holder() override;

    virtual void visit_values(value_visitor& v) const = 0;
    virtual void drop_values() noexcept = 0;
    // Runs the payload's finalizer ahead of its release, at most once; true when one ran.
    virtual bool finalize_early() = 0;

    tracked_holder* prev = nullptr;
    tracked_holder* next = nullptr;
};

template <class T>
concept tracks_values = requires(const T& c, T& m, value_visitor& v) {
    value_rules<T>::visit(c, v);
    value_rules<T>::drop(m);
};

template <class T>
class tracked_payload : public tracked_holder {
public:
    void visit_values(value_visitor& v) const override {
        value_rules<T>::visit(static_cast<const any::holder<T>*>(this)->held, v);
    }
    void drop_values() noexcept override { value_rules<T>::drop(static_cast<any::holder<T>*>(this)->held); }
    bool finalize_early() override {
        if constexpr (requires(T& m) { value_rules<T>::finalize_early(m); })
            return value_rules<T>::finalize_early(static_cast<any::holder<T>*>(this)->held);
        else
            return false;
    }
};

template <class T>
using holder_base = std::conditional_t<
    tracks_values<T>, tracked_payload<T>,
    std::conditional_t<std::is_same_v<T, qx::numeric>, front_mark<any::baseHolder>, any::baseHolder>>;

template <class T>
class any::holder final : public holder_base<T> {
public:
    T held;
    [[no_unique_address]] std::conditional_t<std::is_same_v<T, bool>, tail_mark, no_mark> tail;

    using pool_type = qx::allocator_type<holder, 64>;
    static constinit inline pool_type allocator{};

    // Aggregates (plain structs without constructors) take braces; the rest parentheses.
    template <class... A>
    constexpr explicit holder(A&&... args) : held(make(std::forward<A>(args)...)) {}

    // Shared holders (shares_scalars): the mark tells them from private ones.
    constexpr std::uint8_t& mark() noexcept
        requires shares_scalars<T>
    {
        if constexpr (std::is_same_v<T, bool>)
            return tail.shared_mark;
        else
            return this->shared_mark;
    }
    bool marked() const noexcept
        requires shares_scalars<T>
    {
        return const_cast<holder*>(this)->mark() == shared_mark_value;
    }

    const std::type_info& type() const noexcept override { return typeid(T); }

    // This deliverable's type_info first, then the last type this test failed
    // on (a test site mostly fails on one type, so a miss costs two loads), then
    // the last other deliverable's type proven the same (a module's values met
    // line after line). The rest is out of line, so that the many inlined tests
    // stay small.
    static bool holds(const baseHolder* h) noexcept {
        const std::type_info& held = typeid(*h);
        if (&held == &typeid(holder)) return true;
        if (&held == last_miss.load(std::memory_order_relaxed)) return false;
        if (&held == last_hit.load(std::memory_order_relaxed)) return true;
        return holds_other(h, held);
    }
    // A holder of another deliverable is the same type when its name is the
    // same; different keys tell it is not without reading the names.
    [[gnu::noinline]] static bool holds_other(const baseHolder* h, const std::type_info& held) noexcept {
        const std::uint64_t theirs = h->type_key();
        const std::uint64_t ours = key();
        // A key of zero is one not yet set in its deliverable's start-up.
        const bool same = theirs && ours ? same_keyed_type(held, theirs, typeid(holder), ours)
                                         : same_type(held, typeid(holder));
        // Both caches keep a type_info proven one way; modules are never
        // unloaded, so its address never comes to mean another type.
        (same ? last_hit : last_miss).store(&held, std::memory_order_relaxed);
        return same;
    }

    static std::uint64_t key() noexcept { return key_value; }
    std::uint64_t type_key() const noexcept override { return key_value; }

private:
    // Set during start-up, so reading it needs no guard; zero until then.
    static inline const std::uint64_t key_value = type_key_of(typeid(holder));
    static constinit inline std::atomic<const std::type_info*> last_miss{nullptr};
    static constinit inline std::atomic<const std::type_info*> last_hit{nullptr};

public:

    // A copy of a boolean or small whole number is the shared holder of its
    // value; so is a copy of a value whose rules name a shared holder for it.
    baseHolder* duplicate() const override {
        if constexpr (shares_scalars<T>)
            return new_holder<T>(held);
        else {
            if constexpr (requires { value_rules<T>::shared_copy(held); })
                if (baseHolder* shared = value_rules<T>::shared_copy(held)) return shared;
            return allocator.alloc(held);
        }
    }

private:
    template <class... A>
    static constexpr T make(A&&... args) {
        if constexpr (std::is_constructible_v<T, A&&...>)
            return T(std::forward<A>(args)...);
        else
            return T{std::forward<A>(args)...};
    }

public:

    bool compare(const baseHolder* other) const override {
        if (!holds(other)) return false;
        const T& rhs = static_cast<const holder*>(other)->held;
        if constexpr (requires { value_rules<T>::equal(held, rhs); })
            return value_rules<T>::equal(held, rhs);
        else
            return other == this;
    }

    std::int64_t to_integer() const override {
        if constexpr (requires { value_rules<T>::to_integer(held); })
            return value_rules<T>::to_integer(held);
        else
            throw qv::error("E000M");
    }

    std::string to_string() const override {
        if constexpr (requires { value_rules<T>::to_string(held); })
            return value_rules<T>::to_string(held);
        else
            return "[" + cxx_demangle(get_type_name()) + "]";
    }

    std::uint64_t hash() const override {
        if constexpr (requires { value_rules<T>::hash(held); })
            return value_rules<T>::hash(held);
        else
            throw qv::error("E000F");
    }

    void detach() override {
        if constexpr (requires(T& h) { value_rules<T>::detach(h); }) value_rules<T>::detach(held);
    }

    void kill() noexcept override {
        if constexpr (requires(T& h) { value_rules<T>::keep_alive(h); })
            if (value_rules<T>::keep_alive(held)) return;
        // Shared holders live as long as the deliverable that made them, which is
        // the one whose kill runs here.
        // The mark first: a private holder's free tests one byte more than before.
        if constexpr (shares_scalars<T>)
            if (marked()) [[unlikely]]
                if (shared_scalars<T>::owns(this)) return;
        // Out of line for the others: the hot leaf types keep a kill of one free.
        if constexpr (holds_no_values<T>)
            allocator.free(this);
        else
            kill_nested(this, [](baseHolder* h) noexcept { allocator.free(static_cast<holder*>(h)); });
    }

    const std::shared_ptr<qx::name_space>& get_ext() const override {
        if constexpr (requires { value_rules<T>::ext(); })
            return value_rules<T>::ext();
        else
            throw_no_extension(get_type_name());
    }

    const char* get_type_name() const noexcept override {
        if constexpr (requires { value_rules<T>::name; })
            return value_rules<T>::name;
        else
            return native_name(typeid(T));
    }
};

// The shared holders of one deliverable: never freed, never written (modifiable
// access gives a record a private holder first). A holder in a union, so that
// nothing destroys it while records of later static destruction still point at it.
template <class T>
union shared_slot {
    any::holder<T> h;
    constexpr explicit shared_slot(T v) : h(v) { h.mark() = shared_mark_value; }
    constexpr ~shared_slot() {}
};

// N shared holders, the I-th holding Values::at(I).
template <class T, class Values, std::size_t N>
struct shared_table {
    shared_slot<T> slots[N];

    template <std::size_t... I>
    constexpr explicit shared_table(std::index_sequence<I...>) : slots{shared_slot<T>(Values::at(I))...} {}

    bool owns(const void* p) const noexcept {
        return reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(slots) < sizeof(slots);
    }
};

template <class T, class... A>
[[gnu::always_inline]] inline any::holder<T>* any::new_holder(A&&... args) {
    if constexpr (shares_scalars<T> && sizeof...(A) == 1 && (std::is_same_v<std::remove_cvref_t<A>, T> && ...)) {
        // A value given whole is read where it is.
        const T& v = (args, ...);
        if (holder<T>* s = shared_scalars<T>::find(v)) return s;
        return holder<T>::allocator.alloc(v);
    } else if constexpr (shares_scalars<T>) {
        const T v = T(std::forward<A>(args)...);
        if (holder<T>* s = shared_scalars<T>::find(v)) return s;
        return holder<T>::allocator.alloc(v);
    } else {
        return holder<T>::allocator.alloc(std::forward<A>(args)...);
    }
}


}  // namespace qx_impl
