// The libcurl options a session sets, by the numbers scripts rely on, and the
// conversion of script numbers to libcurl's long.
#pragma once
#include <cstdint>

#include <curl/curl.h>

namespace curl {

// Levels of CURLOPT_USE_SSL: no TLS, try TLS, TLS for the control connection,
// TLS for everything.
enum class ssl_level : int { none = 0, try_use = 1, control = 2, all = 3 };

static_assert(static_cast<int>(ssl_level::none) == CURLUSESSL_NONE);
static_assert(static_cast<int>(ssl_level::try_use) == CURLUSESSL_TRY);
static_assert(static_cast<int>(ssl_level::control) == CURLUSESSL_CONTROL);
static_assert(static_cast<int>(ssl_level::all) == CURLUSESSL_ALL);

namespace option {
// Scripts and their users know these numbers; the static_asserts keep the
// headers honest.
inline constexpr CURLoption read_data = CURLOPT_READDATA;
inline constexpr CURLoption read_function = CURLOPT_READFUNCTION;
inline constexpr CURLoption write_data = CURLOPT_WRITEDATA;
inline constexpr CURLoption write_function = CURLOPT_WRITEFUNCTION;
inline constexpr CURLoption url = CURLOPT_URL;
inline constexpr CURLoption follow_location = CURLOPT_FOLLOWLOCATION;
inline constexpr CURLoption tcp_keep_alive = CURLOPT_TCP_KEEPALIVE;
inline constexpr CURLoption post = CURLOPT_POST;
inline constexpr CURLoption post_field_size = CURLOPT_POSTFIELDSIZE;
inline constexpr CURLoption post_fields = CURLOPT_POSTFIELDS;
inline constexpr CURLoption proxy = CURLOPT_PROXY;
inline constexpr CURLoption use_ssl = CURLOPT_USE_SSL;
inline constexpr CURLoption ssl_verify_host = CURLOPT_SSL_VERIFYHOST;
inline constexpr CURLoption ssl_verify_peer = CURLOPT_SSL_VERIFYPEER;
inline constexpr CURLoption ssl_cert = CURLOPT_SSLCERT;
inline constexpr CURLoption ssl_key = CURLOPT_SSLKEY;
inline constexpr CURLoption key_passwd = CURLOPT_KEYPASSWD;
inline constexpr CURLoption timeout = CURLOPT_TIMEOUT;
inline constexpr CURLoption timeout_ms = CURLOPT_TIMEOUT_MS;
inline constexpr CURLoption connect_timeout = CURLOPT_CONNECTTIMEOUT;
inline constexpr CURLoption connect_timeout_ms = CURLOPT_CONNECTTIMEOUT_MS;
inline constexpr CURLoption accept_timeout_ms = CURLOPT_ACCEPTTIMEOUT_MS;
inline constexpr CURLoption low_speed_time = CURLOPT_LOW_SPEED_TIME;
inline constexpr CURLoption low_speed_limit = CURLOPT_LOW_SPEED_LIMIT;

static_assert(read_data == 10009 && read_function == 20012 && write_data == 10001 && write_function == 20011);
static_assert(url == 10002 && follow_location == 52 && tcp_keep_alive == 213 && post == 47);
static_assert(post_field_size == 60 && post_fields == 10015 && proxy == 10004 && use_ssl == 119);
static_assert(ssl_verify_host == 81 && ssl_verify_peer == 64 && ssl_cert == 10025 && ssl_key == 10087);
static_assert(key_passwd == 10026 && timeout == 13 && timeout_ms == 155 && connect_timeout == 78);
static_assert(connect_timeout_ms == 156 && accept_timeout_ms == 212 && low_speed_time == 20 && low_speed_limit == 19);
}  // namespace option

// A script number as libcurl's long: the low 32 bits of the integer (a float
// already truncated toward zero), sign-extended, as a 32-bit long would hold it.
constexpr long option_number(std::int64_t n) noexcept {
    return static_cast<long>(static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(n))));
}

}  // namespace curl
