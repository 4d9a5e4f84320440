#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "json/text.h"

namespace {

Json::Value parse(const std::string& text) {
    Json::Value v;
    std::string errors;
    EXPECT_TRUE(codec::parse_json(text, v, errors)) << errors;
    return v;
}

std::string parse_error(const std::string& text) {
    Json::Value v;
    std::string errors;
    EXPECT_FALSE(codec::parse_json(text, v, errors));
    return errors;
}

TEST(JsonText, WriterFormat) {
    EXPECT_EQ(codec::write_json(Json::Value(Json::objectValue)), "{}");
    EXPECT_EQ(codec::write_json(Json::Value(Json::arrayValue)), "[]");
    EXPECT_EQ(codec::write_json(Json::Value()), "null");
    EXPECT_EQ(codec::write_json(Json::Value("a")), "\"a\"");
    EXPECT_EQ(codec::write_json(Json::Value(0.1)), "0.10000000000000001");
    EXPECT_EQ(codec::write_json(Json::Value(1.0)), "1.0");
    EXPECT_EQ(codec::write_json(Json::Value("\xc3\xa9")), "\"\\u00e9\"");
    EXPECT_EQ(codec::write_json(parse("{\"b\": [1, 2], \"a\": {\"c\": true}}")),
              "{\n\t\"a\" : \n\t{\n\t\t\"c\" : true\n\t},\n\t\"b\" : \n\t[\n\t\t1,\n\t\t2\n\t]\n}");
    // The stream form writes the same text, without a line break after it.
    const Json::Value v = parse("[{\"k\": \"v\"}, null]");
    std::ostringstream out;
    codec::write_json(v, out);
    EXPECT_EQ(out.str(), codec::write_json(v));
}

TEST(JsonText, ReaderSettings) {
    // Comments, trailing commas, bare values, what follows a complete value.
    EXPECT_EQ(parse("// note\n{\"a\": 1, /* b */ \"b\": [1, 2,],}"), parse("{\"a\": 1, \"b\": [1, 2]}"));
    EXPECT_EQ(parse("42").asInt(), 42);
    EXPECT_EQ(parse("\"s\"").asString(), "s");
    EXPECT_EQ(parse("{\"a\": 1} tail").size(), 1u);
    // A later member of the same name replaces the earlier.
    EXPECT_EQ(parse("{\"a\": 1, \"a\": 2}")["a"].asInt(), 2);
    // A byte order mark is skipped.
    EXPECT_EQ(parse("\xef\xbb\xbf[1]").size(), 1u);
    // The text's length ends it, not a NUL.
    EXPECT_EQ(parse(std::string("\"a\0b\"", 5)).asString(), std::string("a\0b", 3));
}

TEST(JsonText, SixtyFourBitIntegers) {
    const Json::Value v = parse("[9223372036854775807, -9223372036854775808, 18446744073709551615, 4294967298]");
    EXPECT_EQ(v[0].asInt64(), INT64_MAX);
    EXPECT_EQ(v[1].asInt64(), INT64_MIN);
    EXPECT_EQ(v[2].asUInt64(), UINT64_MAX);
    EXPECT_EQ(v[3].asInt64(), 4294967298);
    EXPECT_EQ(codec::write_json(Json::Value(Json::Int64(4294967298))), "4294967298");
}

TEST(JsonText, MalformedTextGivesTheReadersText) {
    EXPECT_EQ(parse_error("").rfind("* Line 1, Column 1\n  ", 0), 0u);
    EXPECT_EQ(parse_error("{").rfind("* Line 1, Column 2\n  ", 0), 0u);
    EXPECT_EQ(parse_error("[1,\n tru]").rfind("* Line 2, Column 2\n  ", 0), 0u);
    EXPECT_NE(parse_error("{\"a\" 1}").find("Missing ':'"), std::string::npos);
}

// Nesting past the reader's limit of 1000 is the reader's runtime error, not a crash.
TEST(JsonText, DeepNestingRefusedWithTheReadersLimit) {
    Json::Value v;
    std::string errors;
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    try {
        codec::parse_json(deep, v, errors);
        FAIL() << "no error";
    } catch (const Json::RuntimeError& e) {
        EXPECT_STREQ(e.what(), "Exceeded stackLimit in readValue().");
    }
    // Within the limit it parses.
    const std::string ok = std::string(900, '[') + std::string(900, ']');
    EXPECT_TRUE(codec::parse_json(ok, v, errors));
}

TEST(JsonText, ParsesWhatAStreamStillHolds) {
    std::istringstream in("xx{\"a\": [1]}");
    in.ignore(2);
    Json::Value v;
    std::string errors;
    ASSERT_TRUE(codec::parse_json(in, v, errors)) << errors;
    EXPECT_EQ(v["a"][0].asInt(), 1);
}

}  // namespace
