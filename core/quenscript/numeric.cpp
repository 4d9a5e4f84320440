#include "quenscript/numeric.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "quenscript/errors.h"
#include "quenscript/process.h"
#include "quenscript/whole_value.h"

namespace qx {

namespace {

// "%.*Lg" of a float with a whole value that has at most as many digits as the
// precision allows is its integer text: the fixed form, trailing zeros and the
// point dropped. Such numbers (a remainder, a quotient that divides) are common
// in text, and formatting them as integers skips the extended-float printer.
bool whole_number_text(long double f, int precision, std::string& out) {
    std::int64_t i;
    if (!whole_value(f, i)) return false;
    char buf[24];
    char* end = std::to_chars(buf, buf + sizeof buf, i).ptr;
    const long digits = (end - buf) - (i < 0 ? 1 : 0);
    // %g writes the fixed form while the exponent is below the precision
    // (6 when none is given, 1 for 0).
    const long limit = precision < 0 ? 6 : precision == 0 ? 1 : precision;
    if (digits > limit) return false;
    out.assign(buf, end);
    return true;
}

// Base-10 integer text as strtoll reads it: blanks (isspace), one sign, digits;
// false when no digit follows or the value is out of range.
bool read_integer(std::string_view text, std::int64_t& out) noexcept {
    const char* p = text.data();
    const char* const end = p + text.size();
    // A digit is no blank: the usual text starts with one and asks no class.
    while (p != end && (*p < '0' || *p > '9') && std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p == end || *p < '0' || *p > '9') return false;
    const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : INT64_MAX;
    // v * 10 + d stays within limit: checked without a division per digit.
    const std::uint64_t most = limit / 10;
    const std::uint64_t last = limit % 10;
    std::uint64_t v = 0;
    for (; p != end && *p >= '0' && *p <= '9'; ++p) {
        const auto d = static_cast<std::uint64_t>(*p - '0');
        if (v > most || (v == most && d > last)) return false;
        v = v * 10 + d;
    }
    out = negative ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
    return true;
}

}  // namespace

std::string numeric_to_text(const numeric& n) {
    if (n.is_integer) {
        char buf[24];
        auto res = std::to_chars(buf, buf + sizeof buf, n.value.i);
        return std::string(buf, res.ptr);
    }
    const int precision = current_process->output_precision;
    if (std::string whole; whole_number_text(n.value.f, precision, whole)) return whole;
    char buf[64];
    int len = std::snprintf(buf, sizeof buf, "%.*Lg", precision, n.value.f);
    if (len >= 0 && static_cast<std::size_t>(len) < sizeof buf) return std::string(buf, len);
    std::vector<char> big(static_cast<std::size_t>(len) + 1);
    std::snprintf(big.data(), big.size(), "%.*Lg", precision, n.value.f);
    return std::string(big.data(), static_cast<std::size_t>(len));
}

numeric parse_number(std::string_view text) {
    // The standard conversions, without their exceptions: blanks are skipped, the
    // rest after the number is ignored, and no digits or a value out of range fail.
    if (text.find('.') == std::string_view::npos) {
        // strtoll stops at a NUL as read_integer does at any byte not a digit.
        std::int64_t v;
        if (!read_integer(text, v)) throw lang_error("Wrong literal format.");
        return numeric(v);
    }
    const std::string buf(text);
    const char* begin = buf.c_str();
    char* end = nullptr;
    errno = 0;
    const long double v = std::strtold(begin, &end);
    if (end == begin || errno == ERANGE) throw lang_error("Wrong literal format.");
    return numeric(v);
}

}  // namespace qx
