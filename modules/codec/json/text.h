// JSON text in and out, with the library's default reader and writer settings.
#pragma once
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include <json/json.h>

#include "reading/read_guard.h"

namespace codec {

// Parses the whole text (its length, not a NUL, ends it) into out. False with
// the reader's error text on malformed text; nesting past the reader's limit
// throws the reader's Json::RuntimeError.
bool parse_json(std::string_view text, Json::Value& out, std::string& errors);

// The same over everything that the stream still delivers, read under the guard.
bool parse_json(std::istream& in, Json::Value& out, std::string& errors, const read_guard& guard = {});

// The writer's styled text: a tab per level, no line break at the end.
std::string write_json(const Json::Value& value);
void write_json(const Json::Value& value, std::ostream& out);

}  // namespace codec
