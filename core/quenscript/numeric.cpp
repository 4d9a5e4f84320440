#include "quenscript/numeric.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "quenscript/process.h"

namespace qx {

std::string numeric_to_text(const numeric& n) {
    if (n.is_integer) {
        char buf[24];
        auto res = std::to_chars(buf, buf + sizeof buf, n.value.i);
        return std::string(buf, res.ptr);
    }
    const int precision = current_process->output_precision;
    char buf[64];
    int len = std::snprintf(buf, sizeof buf, "%.*Lg", precision, n.value.f);
    if (len >= 0 && static_cast<std::size_t>(len) < sizeof buf) return std::string(buf, len);
    std::vector<char> big(static_cast<std::size_t>(len) + 1);
    std::snprintf(big.data(), big.size(), "%.*Lg", precision, n.value.f);
    return std::string(big.data(), static_cast<std::size_t>(len));
}

}  // namespace qx
