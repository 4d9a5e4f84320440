/*
 * Defines the variants as constants whose decode tables are computed at compile time from the same
 * alphabet the encoder uses, so the two directions cannot drift apart. The accessors return
 * references to these constants, which live as long as the program and are shared by all callers.
 */
#include "base_n/variant.h"

namespace codec {

namespace {

struct decode_rules {
    bool any_case;        // letters decode in either case
    bool padding;         // '=' is the padding symbol (otherwise it is no symbol)
    bool crockford;       // O as 0, I and L as 1, '-' skipped
};

constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr std::array<std::uint8_t, 256> decode_table(const char* alphabet, decode_rules r) {
    std::array<std::uint8_t, 256> t{};
    // Everything starts as invalid, because a zero entry would read as the first symbol's value.
    for (auto& e : t) e = sym_invalid;
    for (unsigned i = 0; alphabet[i]; ++i) {
        t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
        // For a digit, lower returns it unchanged and the same entry is just written again. Base64
        // must leave any_case off: there 'A' is 0 and 'a' is 26.
        if (r.any_case) t[static_cast<unsigned char>(lower(alphabet[i]))] = static_cast<std::uint8_t>(i);
    }
    if (r.padding) t['='] = sym_padding;
    // The Crockford alphabet has no I, L, O or '-', so these entries overwrite no symbol. U is
    // absent too and stays invalid.
    if (r.crockford) {
        t['O'] = t['o'] = 0;
        t['I'] = t['i'] = t['L'] = t['l'] = 1;
        t['-'] = sym_skip;
    }
    return t;
}

constexpr const char* b32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr const char* b32hex = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
constexpr const char* b32crockford = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr const char* b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr const char* b64url = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr base_n_variant v_b32{"base32", 5, 8, 5, b32, true, true, decode_table(b32, {true, true, false})};
constexpr base_n_variant v_b32hex{"base32", 5, 8, 5, b32hex, true, true, decode_table(b32hex, {true, true, false})};
constexpr base_n_variant v_b32crockford{"base32", 5, 8, 5, b32crockford, false, false,
                                        decode_table(b32crockford, {true, false, true})};
constexpr base_n_variant v_b64{"base64", 6, 4, 3, b64, true, true, decode_table(b64, {false, true, false})};
constexpr base_n_variant v_b64url{"base64", 6, 4, 3, b64url, true, true, decode_table(b64url, {false, true, false})};
// Still marks '=' as padding in its table, although the encoder writes none and the decoder does
// not require it.
constexpr base_n_variant v_b64url_unpadded{"base64", 6, 4, 3, b64url, false, false,
                                           decode_table(b64url, {false, true, false})};

}  // namespace

const base_n_variant& base32_rfc4648() { return v_b32; }
const base_n_variant& base32_hex() { return v_b32hex; }
const base_n_variant& base32_crockford() { return v_b32crockford; }
const base_n_variant& base64_rfc4648() { return v_b64; }
const base_n_variant& base64_url() { return v_b64url; }
const base_n_variant& base64_url_unpadded() { return v_b64url_unpadded; }

}  // namespace codec
