// The native functions of the unicode module, by the script path they serve.
#pragma once
#include <string>

#include "register/unicode_types.h"

namespace cni_root_namespace {

// A charset conversion: GBK's bad encoding becomes the interpreter's compile error.
template <class F>
decltype(auto) charset_call(F&& f) {
    // Only bad_encoding is translated; other exceptions pass through unchanged. The return type is
    // exactly that of f, so a lambda that returns a string by value hands the caller a value and
    // not a reference.
    try {
        return f();
    } catch (const codecvt_impl::bad_encoding& e) {
        throw qx::compile_error(e.what());
    }
}

// Registered as a type's constructor through a plain function pointer, as the three make_codecvt
// functions are, so it must keep taking no arguments and returning any.
qx_impl::any make_wstring();
qx_impl::any build_wregex(const std::wstring& pattern);
qx_impl::any build_optimize_wregex(const std::wstring& pattern);

namespace codecvt {
qx_impl::any make_codecvt_ascii();
qx_impl::any make_codecvt_utf8();
qx_impl::any make_codecvt_gbk();
std::wstring local2wide(const charset_ptr& cvt, const std::string& text);
std::string wide2local(const charset_ptr& cvt, const std::wstring& text);
bool is_identifier(const charset_ptr& cvt, wchar_t c);
}  // namespace codecvt

namespace wchar {
bool isalnum(wchar_t c);
bool isalpha(wchar_t c);
bool islower(wchar_t c);
bool isupper(wchar_t c);
bool isdigit(wchar_t c);
bool iscntrl(wchar_t c);
bool isgraph(wchar_t c);
bool isspace(wchar_t c);
bool isblank(wchar_t c);
bool isprint(wchar_t c);
bool ispunct(wchar_t c);
wchar_t tolower(wchar_t c);
wchar_t toupper(wchar_t c);
wchar_t from_char(char c);
// Refuses a negative number and keeps the low 16 bits of any other.
wchar_t from_unicode(const qx::numeric& n);
std::wstring to_wstring(wchar_t c);
}  // namespace wchar

namespace wstring_type {
wchar_t at(const std::wstring& s, const qx::numeric& i);
// This one, append, insert, erase, replace and cut change s itself and also return a copy of the
// changed string. The functions that take s as const leave it alone.
std::wstring assign(std::wstring& s, const qx::numeric& i, char c);
std::wstring append(std::wstring& s, const std::wstring& t);
std::wstring insert(std::wstring& s, const qx::numeric& p, const std::wstring& t);
std::wstring erase(std::wstring& s, const qx::numeric& p, const qx::numeric& n);
std::wstring replace(std::wstring& s, const qx::numeric& p, const qx::numeric& n, const std::wstring& t);
// A start past the end raises std::out_of_range, while a count that runs past the end is cut to
// what is left. With "abcd", start 2 and count 10 give "cd".
std::wstring substr(const std::wstring& s, const qx::numeric& p, const qx::numeric& n);
// When t does not occur, the standard string's npos is cast to a signed 64-bit number, so the
// script gets -1.
qx::numeric find(const std::wstring& s, const std::wstring& t, const qx::numeric& p);
// p is the last start considered. A p of -1 turns into the largest unsigned position, which
// searches from the end of the string.
qx::numeric rfind(const std::wstring& s, const std::wstring& t, const qx::numeric& p);
std::wstring cut(std::wstring& s, const qx::numeric& n);
bool empty(const std::wstring& s);
void clear(std::wstring& s);
qx::numeric size(const std::wstring& s);
std::wstring tolower(const std::wstring& s);
std::wstring toupper(const std::wstring& s);
// The units first become bytes through cvt and are then parsed, so a string that the charset
// cannot write fails before any parsing.
qx::numeric to_number(const std::wstring& s, const charset_ptr& cvt);
// Delimiters count when they are char or wchar_t values; an element of another type, such as a
// string, matches nothing.
qx::array_type split(const std::wstring& s, const qx::array_type& delimiters);
}  // namespace wstring_type

namespace wregex {
wresult search(std::wregex& re, const std::wstring& text);
std::wstring replace(std::wregex& re, const std::wstring& text, const std::wstring& format);
}  // namespace wregex

namespace wsmatch {
bool ready(const wresult& r);
bool empty(const wresult& r);
qx::numeric size(const wresult& r);
qx::numeric length(const wresult& r, const qx::numeric& n);
qx::numeric position(const wresult& r, const qx::numeric& n);
std::wstring str(const wresult& r, const qx::numeric& n);
std::wstring prefix(const wresult& r);
std::wstring suffix(const wresult& r);
}  // namespace wsmatch

}  // namespace cni_root_namespace
