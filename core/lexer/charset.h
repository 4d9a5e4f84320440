// Source encodings: a line's bytes to 32-bit characters and back, and which
// characters may form identifiers.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

namespace qx {

enum class charset : std::int32_t { ascii = 0, utf8 = 1, gbk = 2 };

namespace codecvt {

class charset {
public:
    virtual ~charset() = default;
    virtual std::u32string local2wide(const std::deque<char>& line) const = 0;
    virtual std::string wide2local(const std::u32string& text) const = 0;
    virtual bool is_identifier(char32_t c) const = 0;
};

class ascii final : public charset {
public:
    std::u32string local2wide(const std::deque<char>& line) const override;
    std::string wide2local(const std::u32string& text) const override;
    bool is_identifier(char32_t c) const override;
};

// Strict RFC 3629: a malformed sequence throws std::range_error
// "wstring_convert::from_bytes"; a sequence cut off by the end of the line is dropped.
class utf8 final : public charset {
public:
    std::u32string local2wide(const std::deque<char>& line) const override;
    std::string wide2local(const std::u32string& text) const override;
    bool is_identifier(char32_t c) const override;
};

class gbk final : public charset {
public:
    std::u32string local2wide(const std::deque<char>& line) const override;
    std::string wide2local(const std::u32string& text) const override;
    bool is_identifier(char32_t c) const override;
};

// The converters hold no state, so one shared object per encoding serves every line.
const charset& get(qx::charset which) noexcept;

}  // namespace codecvt

// Character classes of the lexer. Only ASCII characters pass them: the answers
// do not depend on the process locale.
constexpr bool is_wide_blank(char32_t c) noexcept {
    return c == U' ' || (c >= U'\t' && c <= U'\r');
}
constexpr bool is_wide_digit(char32_t c) noexcept { return c >= U'0' && c <= U'9'; }
constexpr bool is_wide_alnum(char32_t c) noexcept {
    return is_wide_digit(c) || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}
constexpr bool is_byte_blank(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace qx
