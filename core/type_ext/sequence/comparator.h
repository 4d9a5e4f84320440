// The comparator of the array and list sorts: a callable called with the two
// elements, or a bound method called with its object first; true means the
// first element comes first. What it is is looked at on the first comparison
// only, so a sort of fewer than two elements accepts anything.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "quenscript/any.h"
#include "quenscript/value_types.h"
#include "quenscript/whole_value.h"
#include "statement/function/pair_form.h"
#include "type_ext/sequence/sort.h"

namespace qx {
class function;
class pair_call;
}

namespace qx_impl {

class comparator {
public:
    explicit comparator(any f);
    ~comparator();

    // "Invoke non-callable object." for anything but a callable or bound method;
    // E0006 when the answer is not a boolean.
    [[gnu::always_inline]] bool operator()(const any& x, const any& y) {
        if (bare_ && bare_->usable()) [[likely]] {
            const int r = (*bare_)(x, y);
            if (r >= 0) [[likely]]
                return r != 0;
        }
        return call(x, y);
    }

    // Sorts [first, last), at least two elements, with this comparator; a
    // comparator of a shape pair_form knows compares inline.
    template <class It>
    void sort(It first, It last) {
        return by_shape([&]<qx::pair_form::shape S>() {
            if constexpr (S == qx::pair_form::shape::other)
                sequence_sort::sort(first, last, *this);
            else
                sort_as<S>(first, last);
        });
    }

    // Whether a comparison so far was a call, one that may have run script code.
    bool called() const noexcept { return called_; }

    // A sequence of numbers, at least two, sorted where it is by a comparator
    // of a shape compared inline, without a snapshot: the keys hold handles
    // of their own. False, nothing done, for any other comparator or elements.
    // When a comparison had to call (an interrupt, a form no longer settled),
    // the sorted handles are left in sorted instead, as the general sort
    // leaves them.
    template <class Seq>
    bool sort_numbers(Seq& s, std::vector<any>& sorted) {
        return by_shape([&]<qx::pair_form::shape S>() {
            if constexpr (S == qx::pair_form::shape::other)
                return false;
            else
                return sort_numbers_as<S>(s, sorted);
        });
    }

private:
    // f<S>() for the shape of the comparator (shape::other for one compared by
    // calls), found when the sort begins.
    template <class F>
    decltype(auto) by_shape(F&& f) {
        using shape = qx::pair_form::shape;
        // The first comparison would find it out first thing.
        if (!resolved_) resolve();
        settle();
        switch (bare_ ? bare_->form_shape() : shape::other) {
            case shape::less: return f.template operator()<shape::less>();
            case shape::less_swapped: return f.template operator()<shape::less_swapped>();
            case shape::less_equal: return f.template operator()<shape::less_equal>();
            case shape::less_equal_swapped: return f.template operator()<shape::less_equal_swapped>();
            default: return f.template operator()<shape::other>();
        }
    }

    // operator() for a comparator of shape S, the form's answer inline.
    template <qx::pair_form::shape S>
    struct shaped {
        comparator& c;
        [[gnu::always_inline]] bool operator()(const any& x, const any& y) {
            if (c.bare_on_ && !c.interrupted()) [[likely]] {
                const int r = qx::pair_form::compare<S>(x, y);
                if (r >= 0) [[likely]]
                    return r != 0;
            }
            return c.call_and_settle(x, y);
        }
    };
    // The same over records that all held numbers when the sort began: they
    // still do while no call has run, and after one every comparison calls.
    template <qx::pair_form::shape S>
    struct shaped_numbers {
        comparator& c;
        [[gnu::always_inline]] bool operator()(const any& x, const any& y) {
            if (c.bare_on_ && !c.interrupted()) [[likely]]
                return qx::pair_form::compare_numbers<S>(x, y);
            c.bare_on_ = false;
            return c.call(x, y);
        }
    };
    // An element with the number its record held when the sort began, which
    // stands for the record while no call has run: a whole number when every
    // element is whole (whole_key: numeric_compare of two such compares their
    // exact values), else the float when every one is a float.
    // The exact value of a whole number as an integer key; -0 is keyed as 0,
    // which it equals in every comparison. False for any other number.
    static bool whole_key(const qx::numeric& n, std::int64_t& key) noexcept {
        if (n.is_integer) {
            key = n.value.i;
            return true;
        }
        if (qx::whole_value(n.value.f, key)) return true;
        key = 0;
        return n.value.f == 0;
    }
    template <class K>
    struct keyed {
        K key;
        any item;
    };
    // shaped_numbers over keyed elements: the same answers from the keys,
    // which lie side by side instead of two loads away each.
    template <qx::pair_form::shape S, class K>
    struct shaped_keys {
        comparator& c;
        [[gnu::always_inline]] bool operator()(const keyed<K>& x, const keyed<K>& y) {
            using shape = qx::pair_form::shape;
            if (c.bare_on_ && !c.interrupted()) [[likely]] {
                constexpr bool swapped = S == shape::less_swapped || S == shape::less_equal_swapped;
                const K& m = swapped ? y.key : x.key;
                const K& n = swapped ? x.key : y.key;
                if constexpr (S == shape::less || S == shape::less_swapped)
                    return m < n;
                else
                    return m <= n;
            }
            c.bare_on_ = false;
            return c.call(x.item, y.item);
        }
    };
    // The elements of [first, last) sorted with their keys, by the same steps
    // as over the records themselves (the sort moves keyed elements as it
    // would move the records). Take moves the handles out of the range (the
    // sort's own; numbers run nothing when released), else they are copied.
    template <qx::pair_form::shape S, class K, class It>
    std::vector<keyed<K>> keyed_sorted(It first, It last, std::size_t count, bool take) {
        std::vector<keyed<K>> items;
        items.reserve(count);
        for (It i = first; i != last; ++i) {
            const qx::numeric& n = i->template unsafe_cval<qx::numeric>();
            K key;
            if constexpr (std::is_same_v<K, std::int64_t>)
                whole_key(n, key);
            else
                key = n.value.f;
            items.push_back(keyed<K>{key, take ? std::move(*i) : any(*i)});
        }
        shaped_keys<S, K> less{*this};
        sequence_sort::sort(items.begin(), items.end(), less);
        return items;
    }
    // The records put back in their new order.
    template <qx::pair_form::shape S, class K, class It>
    void sort_keyed(It first, It last, std::size_t count) {
        It out = first;
        for (keyed<K>& k : keyed_sorted<S, K>(first, last, count, true)) *out++ = std::move(k.item);
    }
    // An array of numbers sorted by keys that hold handles of their own. With
    // no call made no script code ran, so the array is as it was and each
    // place takes its sorted record; else the handles go to sorted, for the
    // caller to put wherever the array is at the end.
    template <qx::pair_form::shape S, class K, class Seq>
    void sort_keyed_into(Seq& s, std::vector<any>& sorted) {
        std::vector<keyed<K>> items = keyed_sorted<S, K>(s.begin(), s.end(), s.size(), false);
        if (!called_) {
            auto out = s.begin();
            for (keyed<K>& k : items) *out++ = std::move(k.item);
            return;
        }
        sorted.reserve(items.size());
        for (keyed<K>& k : items) sorted.push_back(std::move(k.item));
    }
    template <qx::pair_form::shape S, class Seq>
    bool sort_numbers_as(Seq& s, std::vector<any>& sorted) {
        bool numbers;
        switch (keys_of(s.begin(), s.end(), numbers)) {
            case key_kind::whole: sort_keyed_into<S, std::int64_t>(s, sorted); return true;
            case key_kind::floats: sort_keyed_into<S, long double>(s, sorted); return true;
            case key_kind::none: break;
        }
        return false;
    }
    // What keys the elements of [first, last) take: whole numbers when every
    // one is a number of a whole value, floats when every one is a float.
    // Floats that are all whole (what % gives, for one) are keyed by their
    // exact values too: the same answers from half the bytes, compared as
    // integers. numbers tells whether every element is a number.
    enum class key_kind { none, whole, floats };
    template <class It>
    key_kind keys_of(It first, It last, bool& numbers) const {
        numbers = bare_on_;
        std::size_t floats = 0, count = 0;
        for (It i = first; numbers && i != last; ++i, ++count) {
            numbers = qx::compiled::holds<qx::numeric>(*i);
            if (numbers && !i->template unsafe_cval<qx::numeric>().is_integer) ++floats;
        }
        if (numbers && floats == 0) return key_kind::whole;
        // The scan stops at the first number that is not whole.
        bool whole = numbers;
        for (It i = first; whole && i != last; ++i) {
            std::int64_t w;
            whole = whole_key(i->template unsafe_cval<qx::numeric>(), w);
        }
        if (whole) return key_kind::whole;
        if (numbers && floats == count) return key_kind::floats;
        return key_kind::none;
    }
    template <qx::pair_form::shape S, class It>
    void sort_as(It first, It last) {
        bool numbers;
        const std::size_t count = static_cast<std::size_t>(last - first);
        switch (keys_of(first, last, numbers)) {
            case key_kind::whole: return sort_keyed<S, std::int64_t>(first, last, count);
            case key_kind::floats: return sort_keyed<S, long double>(first, last, count);
            case key_kind::none: break;
        }
        if (numbers) {
            shaped_numbers<S> less{*this};
            return sequence_sort::sort(first, last, less);
        }
        shaped<S> less{*this};
        sequence_sort::sort(first, last, less);
    }

    // What pair_form::settled() tells now, and the process whose interrupt
    // flag is read before every shaped comparison.
    void settle() noexcept {
        bare_on_ = bare_ && bare_->settled();
        process_ = qx::current_process;
    }
    // pair_form::interrupted(), through the flag found when the sort began or
    // after the last call.
    [[gnu::always_inline]] bool interrupted() const noexcept {
        return process_->interrupt_pending();
    }

    // The comparison as a call (the first one also finds what f is).
    bool call(const any& x, const any& y);
    // A call from a shaped sort: the call may have run script code, and the
    // debugger may have stopped in it, so what settled() tells is asked again.
    bool call_and_settle(const any& x, const any& y);
    void resolve();

    any f_;
    // A copy of the callable's function: the comparator may assign to the
    // variable that held it while the sort runs.
    std::function<any(qx::args_type&)> call_;
    // The script function inside call_, when it is one: called without the
    // std::function layers (call_ keeps it alive).
    const qx::function* script_ = nullptr;
    // The calls of script_ with the two elements, when it is not a bound method.
    std::unique_ptr<qx::pair_call> pair_;
    // The same calls answered without a frame where no one can tell.
    std::unique_ptr<qx::pair_form> bare_;
    any object_;  // a bound method's object
    bool bound_ = false;
    bool resolved_ = false;
    // In a shaped sort: bare_->settled() when the sort started or after the
    // last call.
    bool bare_on_ = false;
    // Whether a comparison was a call, one that may have run script code.
    bool called_ = false;
    const qx::process_context* process_ = nullptr;
    qx::args_type args_;
};

}  // namespace qx_impl
