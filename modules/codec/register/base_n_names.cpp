// base32 and base64: four functions per variant.
#include <string>

#include "base_n/base_n.h"
#include "base_n/streams.h"
#include "register/names.h"
#include "register/reading.h"
#include "register/stream_args.h"

namespace cni_root_namespace {

namespace {

using variant_fn = const codec::base_n_variant& (*)();

template <variant_fn V>
std::string encode_stream_impl(const istream_ptr& in) {
    const std::string bytes =
        guarded_read([&](const codec::read_guard& g) { return codec::read_all(stream_of(in), g); });
    return codec::encode(V(), bytes);
}

// The text is decoded whole before the stream is touched; a write that does
// not arrive is an error, not a count.
template <variant_fn V>
unsigned long long decode_stream_impl(const std::string& text, const ostream_ptr& out) {
    const std::string bytes = codec::decode(V(), text);
    if (!bytes.empty() && !codec::write_all(stream_of(out), bytes))
        throw qx::lang_error("Failed to write the decoded bytes to the stream.");
    return bytes.size();
}

template <variant_fn V>
std::shared_ptr<qx::name_space> add_variant(qx::name_space* parent, const char* name) {
    std::shared_ptr<qx::name_space> owner = add_namespace(parent, name);
    qx::name_space* ns = owner.get();
    add_named_value(ns, "encode",
                    qx::make_cni([](const std::string& s) { return codec::encode(V(), s); }, qx::callable::foldable));
    add_named_value(ns, "decode",
                    qx::make_cni([](const std::string& s) { return codec::decode(V(), s); }, qx::callable::foldable));
    // Plain calls: a stream is read or written only when the script runs. The
    // stream is the script's, shared with whatever else writes to it: the waits
    // run these on the interpreting thread. encode and decode are pure.
    add_named_value(ns, "encode_stream", interpreting_thread(qx::make_cni(encode_stream_impl<V>, false)));
    add_named_value(ns, "decode_stream",
                    interpreting_thread(qx::make_cni<qx::numeric_conversions>(decode_stream_impl<V>, false)));
    return owner;
}


}  // namespace

void register_base32(qx::name_space* root) {
    qx::name_space* base32 = add_namespace(root, "base32").get();
    // standard: a second name of the same namespace object.
    add_named_value(base32, "standard", qx::make_namespace(add_variant<codec::base32_rfc4648>(base32, "rfc4648")));
    add_variant<codec::base32_crockford>(base32, "crockford");
    add_variant<codec::base32_hex>(base32, "hex");
}

void register_base64(qx::name_space* root) {
    qx::name_space* base64 = add_namespace(root, "base64").get();
    add_named_value(base64, "standard", qx::make_namespace(add_variant<codec::base64_rfc4648>(base64, "rfc4648")));
    add_variant<codec::base64_url>(base64, "url");
    add_variant<codec::base64_url_unpadded>(base64, "url_unpadded");
}

}  // namespace cni_root_namespace
