// qSYM line maps: reading the file and relocating positioned errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "compiler/compiler.h"

namespace qsym_test {

using namespace qx;

namespace {

// Checks that a qSYM file parses into a source file name, a line map and source lines, and that an
// error raised at a generated line is moved to its original place through that map. The parsing
// and import cases go through a real file that the fixture writes and removes, while relocation
// works on maps built in memory. Map entries are one-based, with 0 marking a generated line that
// has no source line.
class QsymTest : public ::testing::Test {
protected:
    // The process id keeps test processes running at the same time from overwriting each other's
    // file.
    std::string path = ::testing::TempDir() + "qsym_test_" + std::to_string(::getpid()) + ".qsym";

    void TearDown() override { std::remove(path.c_str()); }

    void write(const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the reader opens it. Binary mode keeps "\r" and "\n" exactly as the cases spell them,
        // and each write replaces the previous contents.
        std::ofstream(path, std::ios::binary) << text;
    }
};

TEST_F(QsymTest, Read) {
    struct Case {
        std::string text;
        bool stored;
        std::string file;
        std::vector<std::uint64_t> map;
        std::vector<std::string> lines;
    };
    // Each number is stored plus one and "-" as 0, so "0,1,-,2" gives {1, 2, 0, 3}. Empty items
    // are skipped, and "12abc" counts as 12.
    const Case cases[] = {
        {"#$qSYM/1.0(src.q):0,1,-,2\nl1\nl2\n", true, "src.q", {1, 2, 0, 3}, {"l1", "l2"}},
        {"#$qSYM/1.0(s):0,,1\n", true, "s", {1, 2}, {}},
        {"#$qSYM/1.0(s):,0,\n", true, "s", {1}, {}},
        {"#$qSYM/1.0():\n", true, "", {}, {}},
        {"#$qSYM/1.0(s):12abc\n", true, "s", {13}, {}},
        {"\n\r\n#$qSYM/1.0(s):0\r\n\r\nx\r\ny", true, "s", {1}, {"", "x", "y"}},
        {"#$qSYM/1.0(s):0\na\rb\n\n", true, "s", {1}, {"a\rb", ""}},
        {"#$qSYM/1.0(s):0\nlast\r", true, "s", {1}, {"last"}},
        {"#$qSYM/1.0(s):0", false, "", {}, {}},            // no line feed: no header
        {"#$qSYM/1.0(a)b):0\nx\n", false, "", {}, {}},      // ")" in the file name
        {"#$qSYM/2.0(s):0\nx\n", false, "", {}, {}},
        {"", false, "", {}, {}},
    };
    for (const Case& c : cases) {
        write(c.text);
        qsym_info info;
        ASSERT_EQ(read_qsym(path, info), c.stored) << c.text;
        if (!c.stored) continue;
        EXPECT_EQ(info.file, c.file) << c.text;
        EXPECT_EQ(info.line_map, c.map) << c.text;
        EXPECT_EQ(info.source_lines, c.lines) << c.text;
    }
}

TEST_F(QsymTest, BadItems) {
    // The first two lists hold an item without leading digits; the third overflows 64 bits.
    for (const char* list : {"x", "0,abc", "99999999999999999999999"}) {
        write(std::string("#$qSYM/1.0(s):") + list + "\n");
        try {
            qsym_info info;
            read_qsym(path, info);
            ADD_FAILURE() << list;
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "stoull") << list;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "stoull") << list;
        }
    }
}

TEST_F(QsymTest, ImportKeepsTheFirstMap) {
    compiler_type compiler;
    // A file that can't be opened must neither throw nor leave an entry behind.
    compiler.import_qsym("gen.q", path + ".missing");
    EXPECT_TRUE(compiler.line_maps.empty());
    write("#$qSYM/1.0(first):0\n");
    compiler.import_qsym("gen.q", path);
    write("#$qSYM/1.0(second):0\n");
    compiler.import_qsym("gen.q", path);
    ASSERT_EQ(compiler.line_maps.size(), 1u);
    EXPECT_EQ(compiler.line_maps.at("gen.q").file, "first");
}

TEST(Qsym, Relocate) {
    const qsym_info info{"src.q", {2, 0, 3}, {"one", "two", "three"}};
    struct Case {
        std::uint64_t line;
        std::string text;
    };
    const std::string broken = "Fatal Error: Broken qSYM file.";
    const std::string invalid = "Fatal Error: Invalid line when relocating symbols in qSYM.";
    const Case cases[] = {
        {1, "File \"src.q\", line 2: M\n>\ttwo\n"},
        {2, "File \"src.q\", line <INTERNAL>: M\n"},
        {3, "File \"src.q\", line 3: M\n>\tthree\n"},  // the last entry and the last source line
        {4, invalid},
        {0, invalid},
    };
    for (const Case& c : cases) {
        exception e(c.line, "gen.q", "code", "M");
        const std::string before = e.text;
        try {
            relocate_to_qsym(e, info);
            EXPECT_EQ(e.text, c.text) << c.line;
        } catch (const fatal_error& f) {
            EXPECT_EQ(f.what(), c.text) << c.line;
            // A failed relocation leaves the error's text untouched.
            EXPECT_EQ(e.text, before);
        }
        // Only the text is rewritten; the other fields still describe the generated position.
        EXPECT_EQ(e.line, c.line);
        EXPECT_EQ(e.file, "gen.q");
        EXPECT_EQ(e.code, "code");
        EXPECT_EQ(e.message, "M");
    }
    exception e(1, "gen.q", "code", "M");
    try {
        // Entry 4 points past the three source lines, so the map itself is at fault, not the line
        // asked for.
        relocate_to_qsym(e, qsym_info{"s", {4}, {"a", "b", "c"}});
        ADD_FAILURE();
    } catch (const fatal_error& f) {
        EXPECT_EQ(f.what(), broken);
    }
}

}  // namespace

}  // namespace qsym_test
