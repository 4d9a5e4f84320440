// crc32, md5, sha1, sha256: the digest of a string or of a file, in hex.
#include <string>

#include "digest/crc32.h"
#include "digest/hash_file.h"
#include "digest/md5.h"
#include "digest/sha.h"
#include "register/names.h"
#include "register/reading.h"

namespace cni_root_namespace {

namespace {

template <class H>
std::string hash_str_impl(const std::string& s) {
    return H()(s);
}

template <class H>
std::string hash_file_impl(const std::string& path) {
    return codec::hash_file<H>(path, script_reads);
}

// Neither is marked for the interpreting thread: each depends on its argument
// alone (a file is named by its path), so a wait may run it on a worker.
template <class H>
void add_digest(qx::name_space* root, const char* name) {
    qx::name_space* ns = add_namespace(root, name).get();
    add_named_value(ns, "hash_str", qx::make_cni(hash_str_impl<H>, true));
    // A plain call: a file's bytes are only known when the script runs.
    add_named_value(ns, "hash_file", qx::make_cni(hash_file_impl<H>, false));
}

}  // namespace

void register_digests(qx::name_space* root) {
    add_digest<codec::CRC32>(root, "crc32");
    add_digest<codec::MD5>(root, "md5");
    add_digest<codec::SHA1>(root, "sha1");
    add_digest<codec::SHA256>(root, "sha256");
}

}  // namespace cni_root_namespace
