#include "quenscript/builtin_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "quenscript/cycles.h"
#include "quenscript/errors.h"
#include "quenscript/helpers.h"
#include "quenscript/physical_memory.h"
#include "quenscript/process.h"
#include "quenscript/range_walk.h"
#include "quenscript/snapshot.h"
#include "quenscript/stack_guard.h"

namespace qx {
const pointer null_pointer_value{};

namespace {
// Made at start-up, so that it is listed among the payloads before anything
// counts them, and never destroyed: records may hold it until the very end.
alignas(qx_impl::any::holder<pointer>) unsigned char null_storage[sizeof(qx_impl::any::holder<pointer>)];
}  // namespace

qx_impl::any::holder<pointer>* const null_holder = new (null_storage) qx_impl::any::holder<pointer>();
}  // namespace qx

bool qx_impl::value_rules<qx::pointer>::keep_alive(qx::pointer& p) noexcept {
    if (&p == &qx::null_holder->held) return true;
    // Or one kept for reuse (cycles.h).
    const pointer_keeper keep = keep_released_pointer;
    return keep && keep(p);
}

namespace qx_impl {

// Their release is the hot path: it must not go through the kill queue.
static_assert(holds_no_values<qx::numeric> && holds_no_values<std::string> && holds_no_values<char> &&
              holds_no_values<bool> && holds_no_values<qx::range_type>);

std::uint64_t byte_hash(const void* data, std::size_t n) noexcept {
    constexpr std::uint64_t m = 0xc6a4a7935bd1e995ull;
    constexpr std::uint64_t seed = 0xc70f6907ull;
    auto mix = [](std::uint64_t v) { return v ^ (v >> 47); };
    const unsigned char* p = static_cast<const unsigned char*>(data);
    std::uint64_t h = seed ^ (n * m);
    std::size_t whole = n & ~std::size_t(7);
    for (std::size_t i = 0; i < whole; i += 8) {
        std::uint64_t k;
        std::memcpy(&k, p + i, 8);  // little-endian on every target we build for
        k = mix(k * m) * m;
        h = (h ^ k) * m;
    }
    // The last n % 8 bytes as one little-endian word: from the word that ends
    // the text when there is one, else from two words of four bytes, else byte
    // by byte.
    if (const std::size_t rest = n & 7) {
        std::uint64_t t = 0;
        if (whole) {
            std::memcpy(&t, p + n - 8, 8);
            t >>= (8 - rest) * 8;
        } else if (rest >= 4) {
            std::uint32_t lo, hi;
            std::memcpy(&lo, p, 4);
            std::memcpy(&hi, p + rest - 4, 4);
            t = lo | (std::uint64_t(hi) << ((rest - 4) * 8));
        } else {
            for (std::size_t i = rest; i-- > 0;) t = (t << 8) | p[i];
        }
        h = (h ^ t) * m;
    }
    h = mix(h) * m;
    return mix(h);
}

std::uint64_t float_hash(long double x) noexcept {
    if (x == 0.0L) return 0;
    int e = 0;
    long double f = std::frexp(x, &e);
    if (f < 0) f = -(f + 0.5L);
    f = std::ldexp(f, 64);
    if (!(f >= 0.0L && f < 18446744073709551616.0L)) return static_cast<std::uint64_t>(e);  // NaN
    std::uint64_t hi = static_cast<std::uint64_t>(f);
    long double rest = std::ldexp(f - static_cast<long double>(hi), 64);
    std::uint64_t lo = (rest >= 0.0L && rest < 18446744073709551616.0L) ? static_cast<std::uint64_t>(rest) : 0;
    return hi + lo + ((std::uint64_t(1) << 50) - 1) * static_cast<std::uint64_t>(static_cast<std::int64_t>(e));
}

std::int64_t value_rules<std::string>::to_integer(const std::string& s) {
    for (char c : s)
        if (c < '0' || c > '9') throw qx::runtime_error("Wrong literal format.");
    if (s.empty()) throw qx::forward_exception("stol");
    std::uint64_t v = 0;
    for (char c : s) {
        unsigned d = static_cast<unsigned>(c - '0');
        if (v > (static_cast<std::uint64_t>(INT64_MAX) - d) / 10) throw qx::forward_exception("stol");
        v = v * 10 + d;
    }
    return static_cast<std::int64_t>(v);
}

std::string value_rules<qx::pointer>::to_string(const qx::pointer& p) {
    if (!p.target.content) return "null";
    nest_guard guard;  // a pointer may lead back to itself
    const any target = p.target;  // the pointer may go while the target's text is made
    return "qx::pointer => " + target.to_string();
}

namespace {

// The longest text of one element: integers grow toward the ends; a float has
// at most the output precision in digits, a sign, a point and an exponent.
long double range_element_width(const qx::range_type& r) {
    if (r.start.is_integer && r.stop.is_integer && r.step.is_integer)
        return static_cast<long double>(std::max(qx::numeric_to_text(r.start).size(), qx::numeric_to_text(r.stop).size()));
    return static_cast<long double>(qx::current_process->output_precision) + 10;
}

// Joins element texts with ", " between braces.
template <class It, class Text>
std::string join_texts(std::string out, It first, It last, Text&& text) {
    out += '{';
    bool any_item = false;
    for (; first != last; ++first) {
        if (any_item) out += ", ";
        out += text(*first);
        any_item = true;
    }
    out += '}';
    return out;
}

std::string element_text(const any& v) { return v.to_string(); }

const any& itself(const any& v) noexcept { return v; }

// Joins the texts of a container's elements (see snapshot.h for why a copy of
// the handles is walked when an element may run script code).
template <class Seq, class Text>
std::string container_text(std::string prefix, const Seq& s, Text&& text) {
    nest_guard guard;
    if (!any_may_call_back(s.begin(), s.end(), [](const auto& e) -> const any& {
            if constexpr (std::is_same_v<std::decay_t<decltype(e)>, any>)
                return e;
            else
                return e.second;  // hash-map keys never call back
        }))
        return join_texts(std::move(prefix), s.begin(), s.end(), text);
    const auto copy = std::vector<typename Seq::value_type>(s.begin(), s.end());
    return join_texts(std::move(prefix), copy.begin(), copy.end(), text);
}

template <class Seq>
bool sequence_equal(const Seq& a, const Seq& b) {
    if (a.size() != b.size()) return false;
    nest_guard guard;
    if (!any_may_call_back(a.begin(), a.end(), itself) && !any_may_call_back(b.begin(), b.end(), itself)) {
        auto j = b.begin();
        for (auto i = a.begin(); i != a.end(); ++i, ++j)
            if (!(*i == *j)) return false;
        return true;
    }
    const std::vector<any> x = snapshot(a), y = snapshot(b);
    for (std::size_t i = 0; i < x.size(); ++i)
        if (!(x[i] == y[i])) return false;
    return true;
}

template <class Seq>
void detach_sequence(Seq& s) {
    nest_guard guard;
    for (any& v : s) qx::copy_no_return(v);
}

}  // namespace

std::string value_rules<qx::range_type>::to_string(const qx::range_type& r) {
    range_walk walk(r);
    if (walk.remaining() == 0) return "qx::range => {}";
    // The text is at most this long; one that would not fit in the machine's
    // memory is refused before any of it is written.
    const long double longest = walk.remaining() * (range_element_width(r) + 2);
    if (!(longest <= static_cast<long double>(platform::physical_memory()))) throw qx::runtime_error("Range has too many elements to show.");
    std::string out = "qx::range => {";
    const std::size_t head = out.size();
    if (r.start.is_integer && r.stop.is_integer && r.step.is_integer) {
        // Digits through a small buffer: ranges of millions of elements print.
        out.reserve(head + static_cast<std::size_t>(longest));
        char buf[4096];
        char* p = buf;
        for (qx::numeric n; walk.next(n);) {
            if (buf + sizeof buf - p < 24) {
                out.append(buf, static_cast<std::size_t>(p - buf));
                p = buf;
            }
            p = std::to_chars(p, buf + sizeof buf, n.value.i).ptr;
            *p++ = ',';
            *p++ = ' ';
        }
        out.append(buf, static_cast<std::size_t>(p - buf));
    } else {
        out.reserve(head + static_cast<std::size_t>(longest));
        for (qx::numeric n; walk.next(n);) {
            out += qx::numeric_to_text(n);
            out += ", ";
        }
    }
    out.resize(out.size() - 2);
    out += '}';
    return out;
}

bool value_rules<qx::array_type>::equal(const qx::array_type& a, const qx::array_type& b) {
    return sequence_equal(a, b);
}
std::string value_rules<qx::array_type>::to_string(const qx::array_type& a) {
    return container_text(std::string(), a, element_text);
}
void value_rules<qx::array_type>::detach(qx::array_type& a) { detach_sequence(a); }

bool value_rules<qx::list_type>::equal(const qx::list_type& a, const qx::list_type& b) {
    return sequence_equal(a, b);
}
std::string value_rules<qx::list_type>::to_string(const qx::list_type& a) {
    return container_text(std::string("list => "), a, element_text);
}
void value_rules<qx::list_type>::detach(qx::list_type& a) { detach_sequence(a); }

bool value_rules<qx::hash_map_type>::equal(const qx::hash_map_type& a, const qx::hash_map_type& b) {
    if (a.size() != b.size()) return false;
    nest_guard guard;
    const auto& small = a.capacity() <= b.capacity() ? a : b;
    const auto& other = &small == &a ? b : a;
    // Keys hash and compare without script code: every pair to compare is found
    // before the first value comparison, which may (see snapshot.h).
    std::vector<std::pair<any, any>> pairs;
    pairs.reserve(small.size());
    for (const auto& [k, v] : small) {
        auto it = other.find(k);
        if (it == other.end()) return false;
        pairs.emplace_back(v, it->second);
    }
    for (const auto& [mine, theirs] : pairs)
        if (!(theirs == mine)) return false;
    return true;
}
std::string value_rules<qx::hash_map_type>::to_string(const qx::hash_map_type& m) {
    return container_text(std::string("qx::hash_map => "), m, [](const auto& kv) {
        const any value = kv.second;  // the entry may go while the key's text is made
        std::string text = kv.first.to_string();
        return text + " : " + value.to_string();
    });
}
void value_rules<qx::hash_map_type>::detach(qx::hash_map_type& m) {
    nest_guard guard;
    for (auto& kv : m) qx::copy_no_return(kv.second);
}

bool value_rules<qx::hash_set_type>::equal(const qx::hash_set_type& a, const qx::hash_set_type& b) {
    if (a.size() != b.size()) return false;
    nest_guard guard;
    const auto& small = a.capacity() <= b.capacity() ? a : b;
    const auto& other = &small == &a ? b : a;
    for (const any& k : small)
        if (!other.contains(k)) return false;
    return true;
}
std::string value_rules<qx::hash_set_type>::to_string(const qx::hash_set_type& s) {
    return container_text(std::string("qx::hash_set => "), s, element_text);
}

bool value_rules<qx::pair_type>::equal(const qx::pair_type& a, const qx::pair_type& b) {
    nest_guard guard;
    const qx::pair_type x = a, y = b;  // handles of our own (snapshot.h)
    return x.first == y.first && x.second == y.second;
}
std::string value_rules<qx::pair_type>::to_string(const qx::pair_type& p) {
    nest_guard guard;
    const qx::pair_type own = p;
    std::string first = own.first.to_string();
    return first + " : " + own.second.to_string();
}
void value_rules<qx::pair_type>::detach(qx::pair_type& p) {
    nest_guard guard;
    qx::copy_no_return(p.first);
    qx::copy_no_return(p.second);
}

std::string value_rules<std::tm>::to_string(const std::tm& t) {
    char buf[64];
    // asctime's fixed layout, without its static buffer and overflow hazards.
    if (t.tm_wday < 0 || t.tm_wday > 6 || t.tm_mon < 0 || t.tm_mon > 11)
        throw qx::forward_exception("Invalid calendar time.");
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int n = std::snprintf(buf, sizeof buf, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", days[t.tm_wday],
                          months[t.tm_mon], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 1900 + t.tm_year);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof buf) throw qx::forward_exception("Invalid calendar time.");
    return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace qx_impl

// --- what payloads hold, for finding cycles (cycles.h) --------------------------
// A drop moves the handles out first: the payload is empty and consistent before
// any of them is released.

namespace qx_impl {

namespace {
template <class Seq>
void visit_all(const Seq& s, value_visitor& v) {
    for (const any& e : s) v.value(e);
}
template <class Seq>
void drop_all(Seq& s) noexcept {
    // The nodes leave s before any of them goes (list iterators).
    qx::note_list_change();
    Seq old;
    old.swap(s);
}
}  // namespace

void value_rules<qx::pointer>::visit(const qx::pointer& p, value_visitor& v) { v.value(p.target); }
void value_rules<qx::pointer>::drop(qx::pointer& p) noexcept {
    any old = std::move(p.target);
}

void value_rules<qx::array_type>::visit(const qx::array_type& a, value_visitor& v) { visit_all(a, v); }
void value_rules<qx::array_type>::drop(qx::array_type& a) noexcept { drop_all(a); }

void value_rules<qx::list_type>::visit(const qx::list_type& a, value_visitor& v) { visit_all(a, v); }
void value_rules<qx::list_type>::drop(qx::list_type& a) noexcept { drop_all(a); }

void value_rules<qx::hash_set_type>::visit(const qx::hash_set_type& s, value_visitor& v) { visit_all(s, v); }
void value_rules<qx::hash_set_type>::drop(qx::hash_set_type& s) noexcept { drop_all(s); }

void value_rules<qx::hash_map_type>::visit(const qx::hash_map_type& m, value_visitor& v) {
    for (const auto& [key, value] : m) {
        v.value(key);
        v.value(value);
    }
}
void value_rules<qx::hash_map_type>::drop(qx::hash_map_type& m) noexcept { drop_all(m); }

void value_rules<qx::pair_type>::visit(const qx::pair_type& p, value_visitor& v) {
    v.value(p.first);
    v.value(p.second);
}
void value_rules<qx::pair_type>::drop(qx::pair_type& p) noexcept {
    qx::pair_type old = std::move(p);
}

void value_rules<qx::object_method>::visit(const qx::object_method& m, value_visitor& v) {
    v.value(m.object);
    v.value(m.method);
}
void value_rules<qx::object_method>::drop(qx::object_method& m) noexcept {
    any object = std::move(m.object);
    any method = std::move(m.method);
}

}  // namespace qx_impl
