// Wide-character classification and case mapping in the "C.UTF-8" locale, held
// as a locale object of the module's own: the process's locale (setlocale) is
// never touched. Units are 16-bit values held in a wchar_t.
#pragma once

namespace wide_ctype {

bool isalnum(wchar_t u) noexcept;
bool isalpha(wchar_t u) noexcept;
bool islower(wchar_t u) noexcept;
bool isupper(wchar_t u) noexcept;
bool isdigit(wchar_t u) noexcept;
bool iscntrl(wchar_t u) noexcept;
bool isgraph(wchar_t u) noexcept;
bool isspace(wchar_t u) noexcept;
bool isblank(wchar_t u) noexcept;
bool isprint(wchar_t u) noexcept;
bool ispunct(wchar_t u) noexcept;
// Mapped, then kept to 16 bits.
wchar_t tolower(wchar_t u) noexcept;
wchar_t toupper(wchar_t u) noexcept;

}  // namespace wide_ctype
