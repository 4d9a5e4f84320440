// What the array and list members share: reaching the container through its
// record, and the checks of iterators.
#pragma once
#include <cstddef>
#include <string>
#include <typeinfo>
#include <utility>

#include "quenscript/any.h"
#include "quenscript/cni.h"
#include "quenscript/errors.h"
#include "quenscript/helpers.h"
#include "quenscript/value_types.h"
#include "runtime/layout.h"

namespace qx_impl::sequence {

[[noreturn]] inline void out_of_range() { throw qx::lang_error("Out of range."); }

// The object held by the record of an argument (1: the object of a member), with
// the checks the bridge makes for a T& parameter: exact type, no constant. For
// members that need the record itself (iterators hold it) or that run script
// code before they touch the container (a copy may call a struct's duplicate,
// which may replace the container), and so look it up again afterwards.
template <class T>
T& container_arg(const any& record, std::size_t position = 1) {
    if (!record.is<T>()) [[unlikely]]
        throw_invalid_argument(position, &expected_type_name<T&>, record);
    if (record.content->protect_level > write_limit) [[unlikely]]
        throw_constant_argument();
    return record.unsafe_val<T>();
}

// What a push stores for the argument v: a copy, or, for a number, text,
// character or boolean held by the argument alone (a temporary such as a sum
// or a call's result), that very record, which is what its copy would be (a
// fresh record, not constant, no temporary mark); the argument lets it go
// after the call. Values that hold others, or whose copy runs script code,
// are always copied. The reference runs (member layouts off) copy everything.
inline any element_of(const any& v) {
    if (const any::proxy* p = v.content; p && p->refcount == 1 && p->protect_level == 0 && !p->is_rvalue) {
        const std::type_info& t = typeid(*p->data);
        if ((&t == &typeid(any::holder<qx::numeric>) || &t == &typeid(any::holder<std::string>) ||
             &t == &typeid(any::holder<char>) || &t == &typeid(any::holder<bool>)) &&
            !qx::member_layouts_off())
            return v;
    }
    return qx::copy(v);
}

// The members at the two ends, alike for arrays and lists; noun names the
// container in the errors ("Call front() on empty array.").
template <class Seq, const char* noun>
struct end_members {
    [[noreturn]] static void empty_error(const char* end) {
        throw qx::lang_error(std::string("Call ") + end + "() on empty " + noun + ".");
    }

    static any front(const Seq& s) {
        if (s.empty()) empty_error("front");
        return s.front();
    }

    static any back(const Seq& s) {
        if (s.empty()) empty_error("back");
        return s.back();
    }

    // The copy may run script code (a struct's duplicate) that replaces the
    // container: it is reached again afterwards.
    static void push_front(any& record, const any& v) {
        container_arg<Seq>(record);
        any copy = element_of(v);
        container_arg<Seq>(record).push_front(std::move(copy));
    }

    static void push_back(any& record, const any& v) {
        container_arg<Seq>(record);
        any copy = element_of(v);
        container_arg<Seq>(record).push_back(std::move(copy));
    }

    static any pop_front(Seq& s) {
        if (s.empty()) empty_error("front");
        any first = std::move(s.front());
        s.pop_front();
        return first;
    }

    static any pop_back(Seq& s) {
        if (s.empty()) empty_error("back");
        any last = std::move(s.back());
        s.pop_back();
        return last;
    }
};

}  // namespace qx_impl::sequence
