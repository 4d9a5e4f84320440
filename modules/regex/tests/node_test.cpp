// The engine's first match and replace against an independent ECMAScript
// engine (Node.js, run at test time), on patterns where the rules say nothing
// beyond ECMAScript itself: no empty matches in the replace table, one-digit
// escapes only.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "engine/expression.h"
#include "engine/replace.h"
#include "engine/search.h"

namespace {

struct regex_case {
    const char* pattern;
    const char* text;
};

// Searched: first match and every capture group. Left out, as the standard
// engine differs from ECMAScript there and the rules follow the standard engine:
// POSIX classes ([[:alpha:]], an extension), and groups inside a repeated group,
// which keep their last match where ECMAScript clears them on each repetition.
const regex_case search_cases[] = {
    {"b", "abc"}, {"a|ab", "xabc"}, {"(a|ab)(c|bcd)(d*)", "abcd"}, {"a+?b", "aaab"}, {"(a+)(a*)", "aaaa"},
    {"(\\d+)-(\\d+)", "tel 555-1234 x"}, {"\\bfoo\\b", "a foobar foo"}, {"\\Bo", "foo"}, {"^abc$", "abc"},
    {"^b", "ab"}, {"[a-c]+", "xxbcaz"}, {"[^a-c]+", "abcxyzabc"}, {"\\w+", "  hello_1 world"},
    {"\\s+", "a \t\n b"}, {"\\S+", "  xy "}, {"\\D+", "12ab34"}, {"(a)|(b)", "b"}, {"(x)?y", "y"},
    {"(\\w)\\1", "abccd"}, {"(?:ab)+", "xababab"}, {"a(?=b)", "acab"}, {"a(?!b)", "abac"}, {"a{2,3}", "aaaa"},
    {"a{2,}?", "aaaa"}, {"(a|b)*c", "ababc"}, {"x*", "abc"}, {".+", "ab\ncd"}, {"[.]", "a.b"},
    {"\\.", "a.b"}, {"(ab|a)(bc|c)?", "abc"}, {"colou?r", "my color"},
    {"(\\d{3})(\\d{3})?", "12345678"}, {"a|b|c|d", "zzzd"}, {"[\\]]", "a]"},
    {"\\x41\\u0042", "xAB"}, {"(?:)", "abc"}, {"q", ""}, {"[ab]{2}", "cabbage"},
};

// Replaced globally; none of these patterns matches the empty string. The
// formats leave out $` (here the text since the previous match, in ECMAScript
// since the start) and escapes of groups the pattern lacks (here nothing, in
// ECMAScript the escape itself); both are tested against the rules elsewhere.
const regex_case replace_cases[] = {
    {"(\\w+)@(\\w+)", "me@host you@there"}, {"(a)(b)?", "aba"}, {"(o)(o)", "foo boo"},
    {"(\\d)(\\d*)", "a1b22c333"}, {"(c)(a)t|dog", "cat dog bird"}, {"(b)(\\b)", "ab b cb"},
    {"(^a)(a?)", "aaa"}, {"(\\s)(x?)", "a b\tc"}, {"(a|ab)(c?)", "abab"}, {"(\\w)(\\w)", "abcde"},
};
const char* formats[] = {"[$&]", "<$1>", "$$", "($')", "$2$1", "-", "x$", "$&$&$1"};

std::string hex(const std::string& s) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out.push_back(d[c >> 4]);
        out.push_back(d[c & 15]);
    }
    return out;
}

std::string run_node(const std::string& program, const std::string& input) {
    char path[] = "/tmp/qx_regex_node_XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return {};
    ::close(fd);
    std::ofstream(path, std::ios::binary) << input;
    std::string command = "node -e '" + program + "' < " + path + " 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    ::unlink(path);
    return out;
}

std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// "index length" and "start length" per group ("- -" when it took no part), or "none".
std::string describe(const regex_engine::match_result<char>& r) {
    if (r.empty()) return "none";
    std::string out = std::to_string(r.position(0)) + " " + std::to_string(r.length(0));
    for (std::size_t i = 1; i < r.size(); ++i) {
        const auto e = r.entry(static_cast<std::int64_t>(i));
        out += e.matched ? " " + std::to_string(r.position(static_cast<std::int64_t>(i))) + " " +
                               std::to_string(r.length(static_cast<std::int64_t>(i)))
                         : std::string(" - -");
    }
    return out;
}

// Input lines: hex pattern, hex text. Node answers one line per case.
const char* node_search =
    "const L=require(\"fs\").readFileSync(0,\"latin1\").split(\"\\n\").filter(x=>x);"
    "const h=x=>Buffer.from(x,\"hex\").toString(\"latin1\");"
    "for(const l of L){const[p,t]=l.split(\" \");const m=new RegExp(h(p),\"d\").exec(h(t||\"\"));"
    "if(!m){console.log(\"none\");continue;}"
    "let o=m.index+\" \"+m[0].length;"
    "for(let i=1;i<m.length;i++)o+=m[i]===undefined?\" - -\":\" \"+m.indices[i][0]+\" \"+m[i].length;"
    "console.log(o);}";

const char* node_replace =
    "const L=require(\"fs\").readFileSync(0,\"latin1\").split(\"\\n\").filter(x=>x);"
    "const h=x=>Buffer.from(x,\"hex\").toString(\"latin1\");"
    "for(const l of L){const[p,t,f]=l.split(\" \");"
    "console.log(Buffer.from(h(t).replace(new RegExp(h(p),\"g\"),h(f||\"\")),\"latin1\").toString(\"hex\"));}";

TEST(RegexAgainstNode, FirstMatchAndGroups) {
    std::string input;
    for (const auto& c : search_cases) input += hex(c.pattern) + " " + hex(c.text) + "\n";
    const auto expected = lines_of(run_node(node_search, input));
    if (expected.empty()) GTEST_SKIP() << "node is not available";
    ASSERT_EQ(expected.size(), std::size(search_cases));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& c = search_cases[i];
        const auto ours = regex_engine::search<char>(regex_engine::compile<char>(c.pattern, false), c.text, nullptr);
        EXPECT_EQ(describe(ours), expected[i]) << "/" << c.pattern << "/ on \"" << c.text << "\"";
    }
}

TEST(RegexAgainstNode, ReplaceEveryMatch) {
    std::string input;
    for (const auto& c : replace_cases)
        for (const char* f : formats) input += hex(c.pattern) + " " + hex(c.text) + " " + hex(f) + "\n";
    const auto expected = lines_of(run_node(node_replace, input));
    if (expected.empty()) GTEST_SKIP() << "node is not available";
    ASSERT_EQ(expected.size(), std::size(replace_cases) * std::size(formats));
    std::size_t i = 0;
    for (const auto& c : replace_cases) {
        const auto re = regex_engine::compile<char>(c.pattern, false);
        for (const char* f : formats) {
            const std::string ours = regex_engine::replace<char>(re, c.text, f, nullptr);
            EXPECT_EQ(hex(ours), expected[i++]) << "/" << c.pattern << "/ on \"" << c.text << "\" by " << f;
        }
    }
}

}  // namespace
