// Wide regular expressions: the regex module's engine over one wchar_t per unit,
// so positions and lengths count units.
#include "engine/expression.h"
#include "engine/module_calls.h"
#include "engine/replace.h"
#include "engine/search.h"
#include "register/functions.h"

namespace cni_root_namespace {

using regex_bind::call_engine;
using regex_bind::entry_index;

// Differs from build_optimize_wregex only in the flag passed to compile. Both give the same value
// type, so search and replace take either one.
qx_impl::any build_wregex(const std::wstring& pattern) {
    return qx_impl::any::make<std::wregex>(regex_engine::compile<wchar_t>(pattern, false));
}
qx_impl::any build_optimize_wregex(const std::wstring& pattern) {
    return qx_impl::any::make<std::wregex>(regex_engine::compile<wchar_t>(pattern, true));
}

namespace wregex {
// call_engine supplies the interrupt object, which has to be passed on to the engine. The lambda
// may capture by reference because its result is what call_engine returns, so it has finished
// before re and text can go away.
wresult search(std::wregex& re, const std::wstring& text) {
    return call_engine([&](auto interrupt) { return regex_engine::search<wchar_t>(re, text, interrupt); });
}
// Same route as search; text is const, and the replaced text comes back as a new string.
std::wstring replace(std::wregex& re, const std::wstring& text, const std::wstring& format) {
    return call_engine([&](auto interrupt) { return regex_engine::replace<wchar_t>(re, text, format, interrupt); });
}
}  // namespace wregex

namespace wsmatch {
bool ready(const wresult& r) { return r.ready(); }
bool empty(const wresult& r) { return r.empty(); }
// The count is cast to a signed 64-bit integer, the form the other members also use to make a
// script number.
qx::numeric size(const wresult& r) { return qx::numeric(static_cast<std::int64_t>(r.size())); }
// length, position and str all turn the script's number into an index through entry_index, so a
// given n means the same entry in each of them.
qx::numeric length(const wresult& r, const qx::numeric& n) { return qx::numeric(r.length(entry_index(n))); }
qx::numeric position(const wresult& r, const qx::numeric& n) { return qx::numeric(r.position(entry_index(n))); }
std::wstring str(const wresult& r, const qx::numeric& n) { return r.str(entry_index(n)); }
std::wstring prefix(const wresult& r) { return r.prefix(); }
std::wstring suffix(const wresult& r) { return r.suffix(); }
}  // namespace wsmatch

}  // namespace cni_root_namespace
