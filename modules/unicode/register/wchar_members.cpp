// Members of wide characters (wchar): classification and case in the module's
// C.UTF-8 locale object, and the ways to make a wide character.
#include "ctype/wide_ctype.h"
#include "register/functions.h"

namespace cni_root_namespace::wchar {

// The wide_ctype:: prefix is needed in this group: without it, the name would find the function
// being defined, and the call would recurse without end.
bool isalnum(wchar_t c) { return wide_ctype::isalnum(c); }
bool isalpha(wchar_t c) { return wide_ctype::isalpha(c); }
bool islower(wchar_t c) { return wide_ctype::islower(c); }
bool isupper(wchar_t c) { return wide_ctype::isupper(c); }
bool isdigit(wchar_t c) { return wide_ctype::isdigit(c); }
bool iscntrl(wchar_t c) { return wide_ctype::iscntrl(c); }
bool isgraph(wchar_t c) { return wide_ctype::isgraph(c); }
bool isspace(wchar_t c) { return wide_ctype::isspace(c); }
bool isblank(wchar_t c) { return wide_ctype::isblank(c); }
bool isprint(wchar_t c) { return wide_ctype::isprint(c); }
bool ispunct(wchar_t c) { return wide_ctype::ispunct(c); }
wchar_t tolower(wchar_t c) { return wide_ctype::tolower(c); }
wchar_t toupper(wchar_t c) { return wide_ctype::toupper(c); }

// Uses the same unit_of_byte as wstring's assign, so a narrow character becomes the same unit
// either way.
wchar_t from_char(char c) { return codecvt_impl::unit_of_byte(c); }

wchar_t from_unicode(const qx::numeric& n) {
    const std::int64_t v = n.as_integer();
    // Checked before the mask, which would otherwise turn -1 into 0xFFFF. Large values wrap: 65601
    // (0x10041) gives 0x41, the letter A.
    if (v < 0) throw qx::lang_error("Out of range.");
    return static_cast<wchar_t>(v & 0xFFFF);
}

// The parentheses matter: braces would make a two-unit string of U+0001 and c.
std::wstring to_wstring(wchar_t c) { return std::wstring(1, c); }

}  // namespace cni_root_namespace::wchar
