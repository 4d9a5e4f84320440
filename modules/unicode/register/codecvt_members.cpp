// Charset values: their constructors and the members of codecvt.
#include "register/functions.h"

namespace cni_root_namespace::codecvt {

// Each call makes a new charset object. It is stored as a charset_ptr, the base type, so all three
// charsets are values of one type and the members below accept any of them.
qx_impl::any make_codecvt_ascii() { return qx_impl::any::make<charset_ptr>(std::make_shared<codecvt_impl::ascii>()); }
qx_impl::any make_codecvt_utf8() { return qx_impl::any::make<charset_ptr>(std::make_shared<codecvt_impl::utf8>()); }
qx_impl::any make_codecvt_gbk() { return qx_impl::any::make<charset_ptr>(std::make_shared<codecvt_impl::gbk>()); }

// The conversion runs inside charset_call, so bad_encoding reaches the script as a compile error.
std::wstring local2wide(const charset_ptr& cvt, const std::string& text) {
    return charset_call([&] { return cvt->local2wide(text); });
}
std::string wide2local(const charset_ptr& cvt, const std::wstring& text) {
    return charset_call([&] { return cvt->wide2local(text); });
}
bool is_identifier(const charset_ptr& cvt, wchar_t c) { return cvt->is_identifier(c); }

}  // namespace cni_root_namespace::codecvt
