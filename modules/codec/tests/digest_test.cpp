/*
 * Checks the CRC32, MD5, SHA1 and SHA256 digests against hashes that python3 computes during the
 * run, against fixed published values, and against themselves when a message arrives in pieces or
 * takes another code path. The helpers build messages from fixed seeds, send them to python3 in
 * one batch and split the answer into rows that match the messages by index. The last tests cover
 * hash_file, where an empty string means no digest could be made and a poll callback can end the
 * read by throwing.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "digest/crc32.h"
#include "digest/hash_file.h"
#include "digest/md5.h"
#include "digest/sha.h"
#include "independent.h"

namespace {

// The standard fixes the output of mt19937, so a seed gives the same bytes on each run and a
// failure can be repeated.
std::string random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

// The messages of the tests: the lengths around the padding's block edge, NULs, a mebibyte.
std::vector<std::string> messages() {
    std::vector<std::string> m;
    // With 64-byte blocks, 55 bytes still leave room for the padding byte and the 8-byte length
    // (55 + 1 + 8 = 64), while 56 push the length into a second block. 119 and 120 repeat that
    // edge one block later.
    for (std::size_t n : {0u, 1u, 3u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u})
        m.push_back(random_bytes(n, static_cast<unsigned>(n)));
    m.push_back(std::string(100, '\0'));
    // The explicit length keeps the text after the first NUL, where a plain literal would end.
    m.push_back(std::string("a\0b\0c", 5));
    m.push_back(random_bytes(1 << 20, 7));
    return m;
}

// python3's digests of each message, one line each, in order: crc32 md5 sha1 sha256.
std::vector<std::vector<std::string>> python_digests(const std::vector<std::string>& msgs) {
    std::string joined;
    // Each message is framed by its length, so "abc" becomes "3:abc". The messages may hold
    // colons, line breaks and NULs, so no separator could mark their ends.
    for (const std::string& m : msgs) joined += std::to_string(m.size()) + ":" + m;
    const std::string out = codec_test::python(
        "import hashlib, sys, zlib\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "i = 0\n"
        "while i < len(data):\n"
        "    colon = data.index(b':', i)\n"
        "    n = int(data[i:colon]); m = data[colon + 1:colon + 1 + n]; i = colon + 1 + n\n"
        "    print('%08x' % zlib.crc32(m), hashlib.md5(m).hexdigest(), hashlib.sha1(m).hexdigest(),"
        " hashlib.sha256(m).hexdigest())\n",
        joined);
    std::vector<std::vector<std::string>> rows;
    std::size_t pos = 0;
    while (pos < out.size()) {
        std::size_t end = out.find('\n', pos);
        // python() strips the final line break, so the last row ends with the output itself.
        if (end == std::string::npos) end = out.size();
        std::vector<std::string> row;
        std::size_t p = pos;
        while (p < end) {
            std::size_t sp = out.find(' ', p);
            // A space found past this line's end belongs to a later row, so the field stops at the
            // line's end.
            if (sp == std::string::npos || sp > end) sp = end;
            row.push_back(out.substr(p, sp - p));
            p = sp + 1;
        }
        rows.push_back(row);
        pos = end + 1;
    }
    return rows;
}

template <class H>
std::string in_pieces(const std::string& m, const std::vector<std::size_t>& pieces) {
    H h;
    std::size_t at = 0;
    for (std::size_t p : pieces) {
        // A piece is cut to what remains, which keeps the read inside m. Whatever the pieces leave
        // over goes into the final add.
        const std::size_t n = std::min(p, m.size() - at);
        h.add(m.data() + at, n);
        at += n;
    }
    h.add(m.data() + at, m.size() - at);
    return h.getHash();
}

TEST(Digest, StringsAndFilesAgreeWithPython) {
    const std::vector<std::string> msgs = messages();
    const auto expected = python_digests(msgs);
    // Stops here if python3 gave no output or too few rows, since the loop indexes expected by
    // message.
    ASSERT_EQ(expected.size(), msgs.size());
    for (std::size_t i = 0; i < msgs.size(); ++i) {
        SCOPED_TRACE("length " + std::to_string(msgs[i].size()));
        ASSERT_EQ(expected[i].size(), 4u);
        EXPECT_EQ(codec::CRC32()(msgs[i]), expected[i][0]);
        EXPECT_EQ(codec::MD5()(msgs[i]), expected[i][1]);
        EXPECT_EQ(codec::SHA1()(msgs[i]), expected[i][2]);
        EXPECT_EQ(codec::SHA256()(msgs[i]), expected[i][3]);
        const codec_test::temp_file f(msgs[i]);
        EXPECT_EQ(codec::hash_file<codec::CRC32>(f.path), expected[i][0]);
        EXPECT_EQ(codec::hash_file<codec::MD5>(f.path), expected[i][1]);
        EXPECT_EQ(codec::hash_file<codec::SHA1>(f.path), expected[i][2]);
        EXPECT_EQ(codec::hash_file<codec::SHA256>(f.path), expected[i][3]);
    }
}

TEST(Digest, PublishedValues) {
    EXPECT_EQ(codec::CRC32()(std::string("123456789")), "cbf43926");
    EXPECT_EQ(codec::CRC32()(std::string()), "00000000");
    EXPECT_EQ(codec::MD5()(std::string()), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(codec::SHA1()(std::string("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(codec::SHA256()(std::string("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // This message has 56 bytes, so its padding needs a second block.
    EXPECT_EQ(codec::SHA256()(std::string("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

template <class H>
void pieces_and_reads() {
    const std::string m = random_bytes(300, 3);
    const std::string whole = H()(m);
    // 1 + 63 fills a 64-byte block exactly; 65 then spans a whole block and one byte more.
    EXPECT_EQ(in_pieces<H>(m, {1, 63, 65}), whole);
    // Empty pieces must change nothing, whether at the start, on a block edge or inside a block.
    EXPECT_EQ(in_pieces<H>(m, {0, 64, 0, 1, 0}), whole);
    EXPECT_EQ(in_pieces<H>(m, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}), whole);
    // Reading the digest leaves the message open.
    H h;
    // 100 bytes are one whole 64-byte block and 36 bytes still waiting, so getHash has to pad
    // without disturbing either.
    h.add(m.data(), 100);
    const std::string first = h.getHash();
    EXPECT_EQ(h.getHash(), first);
    EXPECT_EQ(first, H()(m.substr(0, 100)));
    h.add(m.data() + 100, m.size() - 100);
    EXPECT_EQ(h.getHash(), whole);
    unsigned char raw[H::digest_bytes];
    h.getHash(raw);
    EXPECT_EQ(codec::to_hex(raw, H::digest_bytes), whole);
    // operator() starts a new message.
    EXPECT_EQ(h(m), whole);
    h.reset();
    EXPECT_EQ(h.getHash(), H()(std::string()));
}

TEST(Digest, PiecesGiveTheDigestOfTheWhole) {
    pieces_and_reads<codec::CRC32>();
    pieces_and_reads<codec::MD5>();
    pieces_and_reads<codec::SHA1>();
    pieces_and_reads<codec::SHA256>();
}

// The processor's SHA instructions against the portable compression, many blocks at once.
TEST(Digest, ShaInstructionsGiveWhatThePortableCodeGives) {
    // Running the instructions on a processor without them would end the whole test program.
    if (!codec::cpu_has_sha()) GTEST_SKIP() << "this processor has no SHA instructions";
    for (std::size_t blocks : {1u, 2u, 3u, 17u, 100u}) {
        // The compression functions take whole 64-byte blocks and add no padding.
        const std::string data = random_bytes(64 * blocks, static_cast<unsigned>(blocks));
        const auto* p = reinterpret_cast<const unsigned char*>(data.data());
        std::uint32_t a1[5], b1[5], a2[8], b2[8];
        std::mt19937 rng(static_cast<unsigned>(blocks));
        // Both copies start from the same random state, so the comparison does not depend on the
        // usual initial values.
        for (int i = 0; i < 5; ++i) a1[i] = b1[i] = rng();
        for (int i = 0; i < 8; ++i) a2[i] = b2[i] = rng();
        codec::sha1_compress_portable(a1, p, blocks);
        codec::sha1_compress_shani(b1, p, blocks);
        codec::sha256_compress_portable(a2, p, blocks);
        codec::sha256_compress_shani(b2, p, blocks);
        EXPECT_EQ(std::vector<std::uint32_t>(a1, a1 + 5), std::vector<std::uint32_t>(b1, b1 + 5)) << blocks;
        EXPECT_EQ(std::vector<std::uint32_t>(a2, a2 + 8), std::vector<std::uint32_t>(b2, b2 + 8)) << blocks;
    }
}

TEST(Digest, CrcFastPathGivesWhatSlicingByEightGives) {
    const std::string data = random_bytes(5000, 99);  // long enough for every length below at every offset
    for (std::size_t off : {0u, 1u, 3u, 7u, 13u})
        for (std::size_t n : {0u, 1u, 15u, 16u, 63u, 64u, 65u, 255u, 256u, 257u, 271u, 1000u, 4000u, 4093u}) {
            // The cast keeps the low 32 bits: offset 0 gives seed 0, offset 3 gives 3668339987.
            // The update is thus also tried from a running value.
            const std::uint32_t seed = static_cast<std::uint32_t>(off * 2654435761u);
            EXPECT_EQ(codec::CRC32::crc32_update(seed, data.data() + off, n),
                      codec::CRC32::crc32_update_portable(seed, data.data() + off, n))
                << off << " " << n;
        }
}

TEST(Digest, FilesThatCannotBeRead) {
    EXPECT_EQ(codec::hash_file<codec::SHA256>("/nonexistent/qx-codec-test"), "");
    EXPECT_EQ(codec::hash_file<codec::MD5>(""), "");
    // A directory opens but every read fails: no digest, and no endless loop.
    const codec_test::temp_file f("x");
    EXPECT_EQ(codec::hash_file<codec::CRC32>(f.dir), "");
    EXPECT_EQ(codec::hash_file<codec::SHA1>(f.dir), "");
    // An empty file has the digest of the empty message.
    const codec_test::temp_file empty("");
    EXPECT_EQ(codec::hash_file<codec::SHA1>(empty.path), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

// The system would read a path up to its NUL, and so hash another file.
TEST(Digest, APathWithANulNamesNoFile) {
    const codec_test::temp_file f("data");
    // Shows that the file itself can be hashed, so the empty results below come from the NUL in
    // the path.
    ASSERT_NE(codec::hash_file<codec::MD5>(f.path), "");
    const std::string cut = f.path + std::string(1, '\0') + "more";
    EXPECT_EQ(codec::hash_file<codec::CRC32>(cut), "");
    EXPECT_EQ(codec::hash_file<codec::MD5>(cut), "");
    EXPECT_EQ(codec::hash_file<codec::SHA1>(cut), "");
    EXPECT_EQ(codec::hash_file<codec::SHA256>(cut), "");
    EXPECT_EQ(codec::hash_file<codec::MD5>(f.path + std::string(1, '\0')), "");
}

struct file_read_stopped {};
// The callback takes no arguments, so its count lives here and must be set to zero before each
// read.
int file_polls = 0;
void stop_at_third() {
    if (++file_polls == 3) throw file_read_stopped{};
}

// A file that never ends: the poll before each block ends the read.
TEST(Digest, AnEndlessFileEndsAtThePoll) {
    file_polls = 0;
    EXPECT_THROW(codec::hash_file<codec::SHA256>("/dev/zero", {stop_at_third}), file_read_stopped);
    EXPECT_EQ(file_polls, 3);
    const codec_test::temp_file f("abc");
    file_polls = 0;
    // Two polls stay below the third, which would throw, so the short file gets its digest.
    EXPECT_EQ(codec::hash_file<codec::MD5>(f.path, {stop_at_third}), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(file_polls, 2);  // the block and the end
}

}  // namespace
