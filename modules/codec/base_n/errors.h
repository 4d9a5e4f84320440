// Errors of malformed encoded text. Their texts reach scripts unchanged, so the
// wording is fixed; every one is a std::domain_error.
#pragma once
#include <stdexcept>
#include <string>

namespace codec {

class parse_error : public std::domain_error {
public:
    explicit parse_error(const std::string& what) : std::domain_error(what) {}
};

// A byte outside the variant's alphabet.
class symbol_error : public parse_error {
public:
    explicit symbol_error(unsigned char c);
};

class invalid_input_length : public parse_error {
public:
    explicit invalid_input_length(const std::string& what) : parse_error(what) {}
};

class padding_error : public invalid_input_length {
public:
    padding_error();
};

}  // namespace codec
