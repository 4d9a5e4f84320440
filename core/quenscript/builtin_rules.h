// Holder rules of the built-in value types: names, equality, hashing, integer
// conversion, text and extension namespaces.
#pragma once
#include <ctime>
#include <deque>
#include <ios>
#include <iosfwd>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "quenscript/hash_map.h"
#include "quenscript/member_tables.h"
#include "quenscript/numeric.h"
#include "quenscript/sequence_iterators.h"
#include "quenscript/text_equal.h"
#include "quenscript/value_handle.h"
#include "quenscript/value_types.h"

namespace qx {
class context_type;
struct fiber_type;
}  // namespace qx

namespace qx_impl {

// A text key whose hash is taken already, probed against stored keys without
// a call through the holders for each stored text (see any_equal).
struct text_key_probe {
    const any& key;
    const std::string& text;
    std::size_t hash;
};

// Key hashing and equality of hash_map / hash_set: the holders' own rules.
struct any_hasher {
    using is_transparent = void;
    std::size_t operator()(const any& v) const { return v.hash(); }
    std::size_t operator()(const text_key_probe& p) const noexcept { return p.hash; }
};
struct any_equal {
    using is_transparent = void;
    bool operator()(const any& a, const any& b) const { return a == b; }
    // What stored == p.key gives: a stored text is compared in place, any other
    // stored value by its holder's own compare.
    bool operator()(const any& stored, const text_key_probe& p) const;
};

std::uint64_t byte_hash(const void* data, std::size_t n) noexcept;
std::uint64_t float_hash(long double x) noexcept;

// Byte hash of a native type's name, the base of the hashes of enumerations.
template <class T>
struct hash_gen_base {
    static inline const std::uint64_t base_code = [] {
        const char* n = native_name(typeid(T));
        return byte_hash(n, std::char_traits<char>::length(n));
    }();
};

}  // namespace qx_impl

namespace qx {
using array_type = std::deque<qx_impl::any>;
using hash_map_type = flat_hash_map<qx_impl::any, qx_impl::any, qx_impl::any_hasher, qx_impl::any_equal>;
using hash_set_type = flat_hash_set<qx_impl::any, qx_impl::any_hasher, qx_impl::any_equal>;
using pair_type = std::pair<qx_impl::any, qx_impl::any>;
}  // namespace qx

namespace qx_impl {

template <>
struct value_rules<qx::numeric> {
    static constexpr const char* name = "qx::numeric";
    static bool equal(const qx::numeric& a, const qx::numeric& b) noexcept { return qx::numeric_equal(a, b); }
    static std::uint64_t hash(const qx::numeric& n) noexcept {
        return n.is_integer ? static_cast<std::uint64_t>(n.value.i) : float_hash(n.value.f);
    }
    static std::int64_t to_integer(const qx::numeric& n) noexcept { return n.as_integer(); }
    static std::string to_string(const qx::numeric& n) { return qx::numeric_to_text(n); }
    static const std::shared_ptr<qx::name_space>& ext() { return number_ext; }
};

template <>
struct value_rules<std::string> {
    static constexpr const char* name = "qx::string";
    static bool equal(const std::string& a, const std::string& b) noexcept { return a == b; }
    static std::uint64_t hash(const std::string& s) noexcept { return byte_hash(s.data(), s.size()); }
    static std::int64_t to_integer(const std::string& s);
    static std::string to_string(const std::string& s) { return s; }
    static const std::shared_ptr<qx::name_space>& ext() { return string_ext; }
};

inline bool any_equal::operator()(const any& stored, const text_key_probe& p) const {
    const any::proxy* r = stored.content;
    if (r && &typeid(*r->data) == &typeid(any::holder<std::string>)) [[likely]]
        return texts_equal(stored.unsafe_cval<std::string>(), p.text);
    return stored == p.key;
}

template <>
struct value_rules<char> {
    static constexpr const char* name = "qx::char";
    static bool equal(char a, char b) noexcept { return a == b; }
    static std::uint64_t hash(char c) noexcept {
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c)));
    }
    static std::int64_t to_integer(char c) noexcept { return static_cast<signed char>(c); }
    static std::string to_string(char c) { return std::string(1, c); }
    static const std::shared_ptr<qx::name_space>& ext() { return char_ext; }
};

template <>
struct value_rules<bool> {
    static constexpr const char* name = "qx::boolean";
    static bool equal(bool a, bool b) noexcept { return a == b; }
    static std::uint64_t hash(bool b) noexcept { return b ? 1 : 0; }
    static std::int64_t to_integer(bool b) noexcept { return b ? 1 : 0; }
    static std::string to_string(bool b) { return b ? "true" : "false"; }
};

template <>
struct value_rules<qx::pointer> {
    static constexpr const char* name = "qx::pointer";
    static bool equal(const qx::pointer& a, const qx::pointer& b) noexcept {
        return a.target.content == b.target.content;
    }
    static std::string to_string(const qx::pointer& p);
    static void visit(const qx::pointer& p, value_visitor& v);
    static void drop(qx::pointer& p) noexcept;
    // The holder that null pointers share (qx::null_holder) is never freed.
    static bool keep_alive(qx::pointer& p) noexcept;
    // A copy of a null is that shared holder; nullptr for any other pointer.
    static any::baseHolder* shared_copy(const qx::pointer& p) noexcept;
};

}  // namespace qx_impl

namespace qx {
// The one holder of a null pointer that the null literal, make_null_pointer
// and void results share, and every copy of a null, as the shared numbers and
// booleans are shared: never freed, never written. Its kill keeps it, and every step that writes a
// pointer's holder in place (the compiled "=") gives a record holding it a
// private holder first, so no record can tell it from a holder of its own;
// making and dropping a null costs the record alone. A private holder of a
// pointer belongs to one record.
extern qx_impl::any::holder<pointer>* const null_holder;
// Instantiates holder<pointer>, so after its rules.
inline qx_impl::any make_null_pointer() { return qx_impl::any(qx_impl::any::new_record(null_holder, 0)); }
}  // namespace qx

namespace qx_impl {
inline any::baseHolder* value_rules<qx::pointer>::shared_copy(const qx::pointer& p) noexcept {
    return p.target.content ? nullptr : qx::null_holder;
}
}  // namespace qx_impl

namespace qx {
// The null pointer of a method without a result, which the caller mostly drops.
inline qx_impl::any make_void_result() { return make_null_pointer(); }
}  // namespace qx

namespace qx_impl {

template <>
struct value_rules<qx::range_type> {
    static constexpr const char* name = "qx::range";
    static std::string to_string(const qx::range_type& r);
};

template <>
struct value_rules<qx::array_type> {
    static constexpr const char* name = "qx::array";
    static bool equal(const qx::array_type& a, const qx::array_type& b);
    static std::string to_string(const qx::array_type& a);
    static void detach(qx::array_type& a);
    static void visit(const qx::array_type& a, value_visitor& v);
    static void drop(qx::array_type& a) noexcept;
    static const std::shared_ptr<qx::name_space>& ext() { return array_ext; }
};

template <>
struct value_rules<qx::list_type> {
    static constexpr const char* name = "qx::list";
    static bool equal(const qx::list_type& a, const qx::list_type& b);
    static std::string to_string(const qx::list_type& a);
    static void detach(qx::list_type& a);
    static void visit(const qx::list_type& a, value_visitor& v);
    static void drop(qx::list_type& a) noexcept;
    static const std::shared_ptr<qx::name_space>& ext() { return list_ext; }
};

template <>
struct value_rules<qx::hash_map_type> {
    static constexpr const char* name = "qx::hash_map";
    static bool equal(const qx::hash_map_type& a, const qx::hash_map_type& b);
    static std::string to_string(const qx::hash_map_type& m);
    static void detach(qx::hash_map_type& m);
    static void visit(const qx::hash_map_type& m, value_visitor& v);
    static void drop(qx::hash_map_type& m) noexcept;
    static const std::shared_ptr<qx::name_space>& ext() { return hash_map_ext; }
};

template <>
struct value_rules<qx::hash_set_type> {
    static constexpr const char* name = "qx::hash_set";
    static bool equal(const qx::hash_set_type& a, const qx::hash_set_type& b);
    static std::string to_string(const qx::hash_set_type& s);
    static void visit(const qx::hash_set_type& s, value_visitor& v);
    static void drop(qx::hash_set_type& s) noexcept;
    static const std::shared_ptr<qx::name_space>& ext() { return hash_set_ext; }
};

template <>
struct value_rules<qx::pair_type> {
    static constexpr const char* name = "qx::pair";
    static bool equal(const qx::pair_type& a, const qx::pair_type& b);
    static std::string to_string(const qx::pair_type& p);
    static void detach(qx::pair_type& p);
    static void visit(const qx::pair_type& p, value_visitor& v);
    static void drop(qx::pair_type& p) noexcept;
    static const std::shared_ptr<qx::name_space>& ext() { return pair_ext; }
};

// Equal when they denote the same position of the same container record.
template <>
struct value_rules<qx::array_iterator> {
    static constexpr const char* name = "qx::array::iterator";
    static bool equal(const qx::array_iterator& a, const qx::array_iterator& b) noexcept {
        return a.container.content == b.container.content && a.index == b.index;
    }
    static void visit(const qx::array_iterator& it, value_visitor& v);
    static void drop(qx::array_iterator& it) noexcept;
    static const std::shared_ptr<qx::name_space>& ext() { return array_iterator_ext; }
};

template <>
struct value_rules<qx::list_iterator> {
    static constexpr const char* name = "qx::list::iterator";
    static bool equal(const qx::list_iterator& a, const qx::list_iterator& b) noexcept {
        return a.container.content == b.container.content && a.node == b.node && a.serial == b.serial;
    }
    static void visit(const qx::list_iterator& it, value_visitor& v);
    static void drop(qx::list_iterator& it) noexcept;
    static const std::shared_ptr<qx::name_space>& ext() { return list_iterator_ext; }
};

template <>
struct value_rules<qx::object_method> {
    static void visit(const qx::object_method& m, value_visitor& v);
    static void drop(qx::object_method& m) noexcept;
};

template <>
struct value_rules<qx::callable> {
    static constexpr const char* name = "qx::function";
    // A holder let go while calls of it run is killed when the last one ends.
    static bool keep_alive(qx::callable& c) noexcept {
        if ((c.pins.state & ~qx::call_pins::released) == 0) return false;
        c.pins.state |= qx::call_pins::released;
        return true;
    }
};

template <>
struct value_rules<std::shared_ptr<qx::name_space>> {
    static constexpr const char* name = "qx::namespace";
    static bool equal(const std::shared_ptr<qx::name_space>& a, const std::shared_ptr<qx::name_space>& b) noexcept {
        return a == b;
    }
    static std::uint64_t hash(const std::shared_ptr<qx::name_space>& a) noexcept {
        return reinterpret_cast<std::uintptr_t>(a.get());
    }
    // Defined with the namespaces.
    static void visit(const std::shared_ptr<qx::name_space>& a, value_visitor& v);
    static void drop(std::shared_ptr<qx::name_space>&) noexcept {}
};

template <>
struct value_rules<std::shared_ptr<qx::context_type>> {
    static constexpr const char* name = "qx::context";
    static bool equal(const std::shared_ptr<qx::context_type>& a, const std::shared_ptr<qx::context_type>& b) noexcept {
        return a == b;
    }
    static std::uint64_t hash(const std::shared_ptr<qx::context_type>& a) noexcept {
        return reinterpret_cast<std::uintptr_t>(a.get());
    }
    static const std::shared_ptr<qx::name_space>& ext() { return context_ext; }
};

template <>
struct value_rules<std::shared_ptr<qx::fiber_type>> {
    static constexpr const char* name = "qx::fiber";
    static bool equal(const std::shared_ptr<qx::fiber_type>& a, const std::shared_ptr<qx::fiber_type>& b) noexcept {
        return a == b;
    }
    static std::uint64_t hash(const std::shared_ptr<qx::fiber_type>& a) noexcept {
        return reinterpret_cast<std::uintptr_t>(a.get());
    }
    static const std::shared_ptr<qx::name_space>& ext() { return fiber_ext; }
    // Defined with the fibers: what a fiber holds, and its unwinding when only
    // a cycle reaches it.
    static void visit(const std::shared_ptr<qx::fiber_type>& f, value_visitor& v);
    static void drop(std::shared_ptr<qx::fiber_type>&) noexcept {}
};

template <>
struct value_rules<qx::lang_error> {
    static constexpr const char* name = "qx::exception";
    static const std::shared_ptr<qx::name_space>& ext() { return except_ext; }
};

template <>
struct value_rules<qx::constant_values> {
    static bool equal(qx::constant_values a, qx::constant_values b) noexcept { return a == b; }
    static std::uint64_t hash(qx::constant_values v) noexcept {
        return hash_gen_base<qx::constant_values>::base_code + static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
    }
};

template <>
struct value_rules<std::tm> {
    static constexpr const char* name = "qx::time_type";
    static std::string to_string(const std::tm& t);
    static const std::shared_ptr<qx::name_space>& ext() { return time_ext; }
};

template <>
struct value_rules<std::shared_ptr<std::stringstream>> {
    static constexpr const char* name = "qx::char_buff";
    static bool equal(const std::shared_ptr<std::stringstream>& a, const std::shared_ptr<std::stringstream>& b) noexcept {
        return a == b;
    }
    static std::uint64_t hash(const std::shared_ptr<std::stringstream>& a) noexcept {
        return reinterpret_cast<std::uintptr_t>(a.get());
    }
    static std::string to_string(const std::shared_ptr<std::stringstream>& s) { return s ? s->str() : std::string(); }
    static const std::shared_ptr<qx::name_space>& ext() { return charbuff_ext; }
};

template <>
struct value_rules<std::shared_ptr<std::istream>> {
    static constexpr const char* name = "qx::istream";
    static bool equal(const std::shared_ptr<std::istream>& a, const std::shared_ptr<std::istream>& b) noexcept {
        return a == b;
    }
    static std::uint64_t hash(const std::shared_ptr<std::istream>& a) noexcept {
        return reinterpret_cast<std::uintptr_t>(a.get());
    }
    static const std::shared_ptr<qx::name_space>& ext() { return istream_ext; }
};

template <>
struct value_rules<std::shared_ptr<std::ostream>> {
    static constexpr const char* name = "qx::ostream";
    static bool equal(const std::shared_ptr<std::ostream>& a, const std::shared_ptr<std::ostream>& b) noexcept {
        return a == b;
    }
    static std::uint64_t hash(const std::shared_ptr<std::ostream>& a) noexcept {
        return reinterpret_cast<std::uintptr_t>(a.get());
    }
    static const std::shared_ptr<qx::name_space>& ext() { return ostream_ext; }
};

// Enumerations and plain integers held as values of their own.
template <class E>
struct enum_value_rules {
    static bool equal(E a, E b) noexcept { return a == b; }
    static std::uint64_t hash(E v) noexcept {
        return hash_gen_base<E>::base_code + static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
    }
    static std::int64_t to_integer(E v) noexcept { return static_cast<std::int64_t>(v); }
    static std::string to_string(E v) { return std::to_string(static_cast<std::int64_t>(v)); }
};

template <>
struct value_rules<std::ios_base::seekdir> : enum_value_rules<std::ios_base::seekdir> {
    static constexpr const char* name = "qx::iostream::seekdir";
};

template <>
struct value_rules<std::ios_base::openmode> : enum_value_rules<std::ios_base::openmode> {
    static constexpr const char* name = "qx::iostream::openmode";
};

template <>
struct value_rules<int> {
    static bool equal(int a, int b) noexcept { return a == b; }
    static std::uint64_t hash(int v) noexcept { return static_cast<std::uint64_t>(static_cast<std::int64_t>(v)); }
    static std::int64_t to_integer(int v) noexcept { return v; }
    static std::string to_string(int v) { return std::to_string(v); }
};

template <>
struct value_rules<unsigned long long> {
    static bool equal(unsigned long long a, unsigned long long b) noexcept { return a == b; }
    static std::uint64_t hash(unsigned long long v) noexcept { return v; }
    static std::int64_t to_integer(unsigned long long v) noexcept { return static_cast<std::int64_t>(v); }
    static std::string to_string(unsigned long long v) { return std::to_string(v); }
};

}  // namespace qx_impl

#include "quenscript/shared_scalars.h"
