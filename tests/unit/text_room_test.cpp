// A text growing by appends: a long one moves into room of whole huge pages,
// which must leave exactly the bytes plain appends leave, in it and in every
// other holder of the text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quenscript/value.h"
#include "runtime/eval/in_place.h"
#include "runtime/eval/text_room.h"

namespace text_room_test {

namespace {

using qx::any;

// Bytes of every kind: ASCII, a multi-byte character, a zero byte.
std::string pattern(std::size_t n) {
    static const std::string unit("ab\xC3\xA9\xE2\x82\xAC\0z", 8);
    std::string s;
    s.reserve(n);
    while (s.size() < n) s += unit;
    s.resize(n);
    return s;
}

TEST(TextRoom, ALongTextKeepsItsBytesAndAShortOneIsLeftAlone) {
    const std::size_t at = qx::long_text_room;
    struct row {
        std::size_t size, room;
        bool moves;
    };
    const std::vector<row> rows = {
        {0, 1, false},           {5, at - 1, false},   {at - 2, at - 1, false}, {at - 1, at, true},
        {0, at, true},           {at, at + 1, true},   {3 << 20, (3 << 20) + 9, true},
        {100, std::string().max_size(), false},
    };
    for (const row& r : rows) {
        std::string s = pattern(r.size);
        const std::string before = s;
        const char* data = s.data();
        const std::size_t capacity = s.capacity();
        EXPECT_EQ(qx::grow_long_text(s, r.room), r.moves) << r.size << " " << r.room;
        EXPECT_EQ(s, before) << r.size;
        if (r.moves) {
            EXPECT_GE(s.capacity(), 4 * r.room) << r.size;
        } else {
            EXPECT_EQ(s.data(), data) << r.size;
            EXPECT_EQ(s.capacity(), capacity) << r.size;
        }
    }
}

// s += t step by step across a long text's threshold and far past it, beside a
// plain string built the same way; a copy taken on the way keeps its value.
TEST(TextRoom, AppendsInPlaceAgreeWithPlainAppends) {
    const std::vector<std::vector<std::size_t>> runs = {
        {0, 1, 0, 7},
        std::vector<std::size_t>(200, 4096),
        {qx::long_text_room - 1, 1, 1, 1},
        {1, qx::long_text_room, 0, 3 << 20, 1},
        {5 << 20, 5 << 20, 17},
    };
    for (const auto& pieces : runs) {
        any text = any::make<std::string>();
        std::string plain;
        any copy;
        std::string copied;
        std::size_t step = 0;
        for (const std::size_t n : pieces) {
            const any piece = any::make<std::string>(pattern(n));
            ASSERT_TRUE(qx::in_place::text(text, piece));
            plain += pattern(n);
            ASSERT_EQ(text.const_val<std::string>(), plain) << "step " << step;
            if (++step == pieces.size() / 2) {
                copy = any::make<std::string>(text.const_val<std::string>());
                copied = plain;
            }
        }
        if (copy.content) {
            EXPECT_EQ(copy.const_val<std::string>(), copied);
        }
    }
}

}  // namespace

}  // namespace text_room_test
