// Charsets: converters between byte strings and wide strings of 16-bit units
// (one unit per wchar_t), with the identifier rule of each.
#pragma once
#include <exception>
#include <string>

namespace codecvt_impl {

// GBK text that ends after a lead byte.
struct bad_encoding : std::exception {
    const char* what() const noexcept override { return "Codecvt: Bad encoding."; }
};

class charset {
public:
    virtual ~charset() = default;
    virtual std::wstring local2wide(const std::string& text) = 0;
    virtual std::string wide2local(const std::wstring& text) = 0;
    virtual bool is_identifier(wchar_t unit) = 0;
};

// Bytes as units sign-extended to 16 bits; units back as bytes.
class ascii final : public charset {
public:
    std::wstring local2wide(const std::string& text) override;
    // A unit that local2wide does not give back unchanged (0x0080 to 0xFF7F)
    // raises the range error "wstring_convert::to_bytes".
    std::string wide2local(const std::wstring& text) override;
    bool is_identifier(wchar_t unit) override;
};

// UTF-8 for the basic plane: one unit per code point up to U+FFFF.
class utf8 final : public charset {
public:
    // Invalid or truncated input: range error "wstring_convert::from_bytes".
    std::wstring local2wide(const std::string& text) override;
    // A surrogate unit: range error "wstring_convert::to_bytes".
    std::string wide2local(const std::wstring& text) override;
    bool is_identifier(wchar_t unit) override;
};

// Double-byte codes packed into one unit (lead * 256 + trail), not mapped.
class gbk final : public charset {
public:
    // Ends after a lead byte: bad_encoding.
    std::wstring local2wide(const std::string& text) override;
    // A unit 0x0080 to 0x7FFF raises the range error "wstring_convert::to_bytes":
    // written as one byte it would lose its high byte or read back as a lead byte.
    std::string wide2local(const std::wstring& text) override;
    bool is_identifier(wchar_t unit) override;
};

// A byte sign-extended to a 16-bit unit: 0x80 to 0xFF give 0xFF80 to 0xFFFF.
inline wchar_t unit_of_byte(char c) noexcept {
    return static_cast<wchar_t>(static_cast<unsigned short>(static_cast<short>(static_cast<signed char>(c))));
}

// The identifier rule below the charset-specific ranges.
bool plain_identifier(wchar_t unit) noexcept;

}  // namespace codecvt_impl
