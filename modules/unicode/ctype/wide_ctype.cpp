/*
 * Answers character-class questions and maps case by handing each unit, cut to 16 bits, to the C
 * library's locale-taking functions. They all share one locale object, which is made by the first
 * call and then reused, so the answers do not follow setlocale. The case mappings also cut what
 * comes back, so input and result both stay within 0x0000 to 0xFFFF.
 */
#include "ctype/wide_ctype.h"

#include <locale.h>
#include <wctype.h>

namespace wide_ctype {
namespace {

// Made once and kept until the process ends. Without C.UTF-8 the C locale's
// tables (ASCII only) are the fallback.
locale_t ctype_locale() noexcept {
    // A function-local static is initialised once even when several threads arrive together, so
    // callers need no lock.
    static const locale_t loc = [] {
        locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (!l) l = ::newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
        return l;
    }();
    return loc;
}

// The mask drops anything above bit 15: 0x14E2D is classified as 0x4E2D, and a wchar_t of -1
// becomes 0xFFFF instead of WEOF.
wint_t wide(wchar_t u) noexcept { return static_cast<wint_t>(static_cast<unsigned>(u) & 0xFFFFu); }

}  // namespace

bool isalnum(wchar_t u) noexcept { return ::iswalnum_l(wide(u), ctype_locale()) != 0; }
bool isalpha(wchar_t u) noexcept { return ::iswalpha_l(wide(u), ctype_locale()) != 0; }
bool islower(wchar_t u) noexcept { return ::iswlower_l(wide(u), ctype_locale()) != 0; }
bool isupper(wchar_t u) noexcept { return ::iswupper_l(wide(u), ctype_locale()) != 0; }
bool isdigit(wchar_t u) noexcept { return ::iswdigit_l(wide(u), ctype_locale()) != 0; }
bool iscntrl(wchar_t u) noexcept { return ::iswcntrl_l(wide(u), ctype_locale()) != 0; }
bool isgraph(wchar_t u) noexcept { return ::iswgraph_l(wide(u), ctype_locale()) != 0; }
bool isspace(wchar_t u) noexcept { return ::iswspace_l(wide(u), ctype_locale()) != 0; }
bool isblank(wchar_t u) noexcept { return ::iswblank_l(wide(u), ctype_locale()) != 0; }
bool isprint(wchar_t u) noexcept { return ::iswprint_l(wide(u), ctype_locale()) != 0; }
bool ispunct(wchar_t u) noexcept { return ::iswpunct_l(wide(u), ctype_locale()) != 0; }
wchar_t tolower(wchar_t u) noexcept {
    return static_cast<wchar_t>(::towlower_l(wide(u), ctype_locale()) & 0xFFFFu);
}
wchar_t toupper(wchar_t u) noexcept {
    return static_cast<wchar_t>(::towupper_l(wide(u), ctype_locale()) & 0xFFFFu);
}

}  // namespace wide_ctype
