#include "quenscript/builtin_rules.h"

#include <cmath>
#include <cstring>
#include <algorithm>

#include <unistd.h>

#include "quenscript/errors.h"
#include "quenscript/helpers.h"
#include "quenscript/process.h"
#include "quenscript/stack_guard.h"

namespace qx {
const pointer null_pointer_value{};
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
    if (n & 7) {
        std::uint64_t t = 0;
        for (std::size_t i = n; i-- > whole;) t = (t << 8) | p[i];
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
    return "qx::pointer => " + p.target.to_string();
}

namespace {

long double range_float(const qx::numeric& n) { return n.as_float(); }

bool range_less(const qx::numeric& a, const qx::numeric& b) {
    if (a.is_integer && b.is_integer) return a.value.i < b.value.i;
    return range_float(a) < range_float(b);
}

qx::numeric range_add(const qx::numeric& a, const qx::numeric& b) {
    if (a.is_integer && b.is_integer)
        return qx::numeric(static_cast<std::int64_t>(static_cast<std::uint64_t>(a.value.i) +
                                                     static_cast<std::uint64_t>(b.value.i)));
    return qx::numeric(range_float(a) + range_float(b));
}

// The number of elements of a range with start below stop and a positive step,
// (stop - start) / step rounded up; infinite or beyond 2^64 counts as 2^64.
long double range_size(const qx::range_type& r) {
    if (r.start.is_integer && r.stop.is_integer && r.step.is_integer) {
        std::uint64_t span = static_cast<std::uint64_t>(r.stop.value.i) - static_cast<std::uint64_t>(r.start.value.i);
        std::uint64_t step = static_cast<std::uint64_t>(r.step.value.i);
        return static_cast<long double>(span / step + (span % step != 0));
    }
    const long double n = std::ceil((range_float(r.stop) - range_float(r.start)) / range_float(r.step));
    return n < 0x1p64L ? n : 0x1p64L;  // NaN cannot get here
}

// The longest text of one element: integers grow toward the ends; a float has
// at most the output precision in digits, a sign, a point and an exponent.
long double range_element_width(const qx::range_type& r) {
    if (r.start.is_integer && r.stop.is_integer && r.step.is_integer)
        return static_cast<long double>(std::max(qx::numeric_to_text(r.start).size(), qx::numeric_to_text(r.stop).size()));
    return static_cast<long double>(qx::current_process->output_precision) + 10;
}

// Bytes of physical memory.
long double memory_size() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return 0x1p62L;
    return static_cast<long double>(pages) * static_cast<long double>(page);
}

// Whether the walk from start, with start below stop and a positive step, stops
// moving before stop: a float step too small for the elements' precision. The
// elements are largest in magnitude at the ends, so the ends are where it stalls.
bool range_stalls(const qx::range_type& r) {
    if (!range_less(r.start, range_add(r.start, r.step))) return true;
    if (r.start.is_integer && r.stop.is_integer && r.step.is_integer) return false;
    long double last = std::nextafter(range_float(r.stop), range_float(r.start));
    return !(last < last + range_float(r.step));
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

template <class Seq>
bool sequence_equal(const Seq& a, const Seq& b) {
    if (a.size() != b.size()) return false;
    nest_guard guard;
    auto j = b.begin();
    for (auto i = a.begin(); i != a.end(); ++i, ++j)
        if (!(*i == *j)) return false;
    return true;
}

template <class Seq>
void detach_sequence(Seq& s) {
    nest_guard guard;
    for (any& v : s) qx::copy_no_return(v);
}

}  // namespace

std::string value_rules<qx::range_type>::to_string(const qx::range_type& r) {
    if (!range_less(r.start, r.stop)) return "qx::range => {}";
    // A step that does not carry the element toward stop would never end.
    if (!range_less(qx::numeric(0), r.step)) throw qx::runtime_error("Range step never reaches its stop.");
    if (range_stalls(r)) throw qx::runtime_error("Range step never reaches its stop.");
    // The text is at most this long; one that would not fit in the machine's
    // memory is refused before any of it is written.
    const long double longest = range_size(r) * (range_element_width(r) + 2);
    if (!(longest <= memory_size())) throw qx::runtime_error("Range has too many elements to show.");
    std::string out = "qx::range => {";
    out.reserve(out.size() + static_cast<std::size_t>(longest));
    qx::numeric cur = r.start;
    while (range_less(cur, r.stop)) {
        out += qx::numeric_to_text(cur);
        out += ", ";
        qx::numeric next = range_add(cur, r.step);
        // An integer that wraps has passed stop.
        if (cur.is_integer && next.is_integer && next.value.i < cur.value.i) break;
        if (!range_less(cur, next)) throw qx::runtime_error("Range step never reaches its stop.");
        cur = next;
    }
    out.resize(out.size() - 2);
    out += '}';
    return out;
}

bool value_rules<qx::array_type>::equal(const qx::array_type& a, const qx::array_type& b) {
    return sequence_equal(a, b);
}
std::string value_rules<qx::array_type>::to_string(const qx::array_type& a) {
    nest_guard guard;
    return join_texts(std::string(), a.begin(), a.end(), element_text);
}
void value_rules<qx::array_type>::detach(qx::array_type& a) { detach_sequence(a); }

bool value_rules<qx::list_type>::equal(const qx::list_type& a, const qx::list_type& b) {
    return sequence_equal(a, b);
}
std::string value_rules<qx::list_type>::to_string(const qx::list_type& a) {
    nest_guard guard;
    return join_texts(std::string("list => "), a.begin(), a.end(), element_text);
}
void value_rules<qx::list_type>::detach(qx::list_type& a) { detach_sequence(a); }

bool value_rules<qx::hash_map_type>::equal(const qx::hash_map_type& a, const qx::hash_map_type& b) {
    if (a.size() != b.size()) return false;
    nest_guard guard;
    const auto& small = a.capacity() <= b.capacity() ? a : b;
    const auto& other = &small == &a ? b : a;
    for (const auto& [k, v] : small) {
        auto it = other.find(k);
        if (it == other.end() || !(it->second == v)) return false;
    }
    return true;
}
std::string value_rules<qx::hash_map_type>::to_string(const qx::hash_map_type& m) {
    nest_guard guard;
    return join_texts(std::string("qx::hash_map => "), m.begin(), m.end(),
                      [](const auto& kv) { return kv.first.to_string() + " : " + kv.second.to_string(); });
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
    nest_guard guard;
    return join_texts(std::string("qx::hash_set => "), s.begin(), s.end(), element_text);
}

bool value_rules<qx::pair_type>::equal(const qx::pair_type& a, const qx::pair_type& b) {
    nest_guard guard;
    return a.first == b.first && a.second == b.second;
}
std::string value_rules<qx::pair_type>::to_string(const qx::pair_type& p) {
    nest_guard guard;
    return p.first.to_string() + " : " + p.second.to_string();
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
