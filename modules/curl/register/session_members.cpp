// The members of sessions: one libcurl option each, and the transfer.
#include <string>

#include "register/members.h"
#include "register/values.h"
#include "type_ext/module/module.h"

namespace curl_module {
namespace {

namespace option = curl::option;
using curl::session;

// Ctrl+C or an exit request in the host, or a wait that gave up on the script
// task performing: the transfer stops, and the run ends at the next statement.
bool script_interrupted() noexcept { return call_stopped(); }

long flag(bool on) { return on ? 1L : 0L; }

void set_url(session& s, const std::string& url) { s.set_text(option::url, url); }
void allow_redirect(session& s, bool on) { s.set_number(option::follow_location, flag(on)); }
void set_tcp_keep_alive(session& s, bool on) { s.set_number(option::tcp_keep_alive, flag(on)); }
void set_http_post(session& s, bool on) { s.set_number(option::post, flag(on)); }
void set_http_post_fields(session& s, const std::string& body) { s.set_post_fields(body); }
void set_proxy(session& s, const std::string& proxy) { s.set_text(option::proxy, proxy); }
void use_ssl(session& s, curl::ssl_level level) { s.set_number(option::use_ssl, static_cast<long>(level)); }
void set_ssl_verify_host(session& s, bool on) { s.set_number(option::ssl_verify_host, flag(on)); }
void set_ssl_verify_peer(session& s, bool on) { s.set_number(option::ssl_verify_peer, flag(on)); }
void set_ssl_cert(session& s, const std::string& path) { s.set_text(option::ssl_cert, path); }
void set_ssl_key(session& s, const std::string& path) { s.set_text(option::ssl_key, path); }
void set_ssl_passwd(session& s, const std::string& phrase) { s.set_text(option::key_passwd, phrase); }
void set_timeout(session& s, long n) { s.set_number(option::timeout, n); }
void set_timeout_ms(session& s, long n) { s.set_number(option::timeout_ms, n); }
void set_connect_timeout(session& s, long n) { s.set_number(option::connect_timeout, n); }
void set_connect_timeout_ms(session& s, long n) { s.set_number(option::connect_timeout_ms, n); }
void set_accept_timeout_ms(session& s, long n) { s.set_number(option::accept_timeout_ms, n); }
void set_low_speed_time(session& s, long n) { s.set_number(option::low_speed_time, n); }
void set_low_speed_limit(session& s, long n) { s.set_number(option::low_speed_limit, n); }
bool perform(session& s) { return s.perform(script_interrupted); }

// Every member belongs to the interpreting thread: the session is shared by
// every copy of its value, so a setter on a worker would race a transfer on
// another fiber, and perform writes the body into a script stream (or the
// console) and reads the data to send from one.
template <class F>
qx_impl::any member(F fn) {
    return interpreting_thread(qx::make_cni<conversions>(fn, false));
}

}  // namespace

void add_session_members(qx::name_space* ns) {
    add_named_value(ns, "set_url", member(set_url));
    add_named_value(ns, "allow_redirect", member(allow_redirect));
    add_named_value(ns, "set_tcp_keep_alive", member(set_tcp_keep_alive));
    add_named_value(ns, "set_http_post", member(set_http_post));
    add_named_value(ns, "set_http_post_fields", member(set_http_post_fields));
    add_named_value(ns, "set_proxy", member(set_proxy));
    add_named_value(ns, "use_ssl", member(use_ssl));
    add_named_value(ns, "set_ssl_verify_host", member(set_ssl_verify_host));
    add_named_value(ns, "set_ssl_verify_peer", member(set_ssl_verify_peer));
    add_named_value(ns, "set_ssl_cert", member(set_ssl_cert));
    add_named_value(ns, "set_ssl_key", member(set_ssl_key));
    add_named_value(ns, "set_ssl_passwd", member(set_ssl_passwd));
    add_named_value(ns, "set_timeout", member(set_timeout));
    add_named_value(ns, "set_timeout_ms", member(set_timeout_ms));
    add_named_value(ns, "set_connect_timeout", member(set_connect_timeout));
    add_named_value(ns, "set_connect_timeout_ms", member(set_connect_timeout_ms));
    add_named_value(ns, "set_accept_timeout_ms", member(set_accept_timeout_ms));
    // The transmit timeouts are the whole-transfer timeouts under another name.
    add_named_value(ns, "set_transmit_timeout", member(set_timeout));
    add_named_value(ns, "set_transmit_timeout_ms", member(set_timeout_ms));
    add_named_value(ns, "set_low_speed_time", member(set_low_speed_time));
    add_named_value(ns, "set_low_speed_limit", member(set_low_speed_limit));
    add_named_value(ns, "perform", member(perform));
}

}  // namespace curl_module
