// The JSON reader with the module's settings. Malformed text must fail with
// the reader's text (or its nesting error); text that parses must parse again
// from the writer's text, which must then be written the same. (The writer
// turns bytes that are no UTF-8 into U+FFFD, so the value itself may change
// once.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    Json::Value value;
    std::string errors;
    bool ok = false;
    try {
        ok = codec::parse_json(in, value, errors);
    } catch (const Json::Exception&) {
        return 0;  // nesting past the reader's limit
    }
    if (!ok) {
        if (errors.rfind("* Line ", 0) != 0) std::abort();
        return 0;
    }
    const std::string text = codec::write_json(value);
    Json::Value again;
    std::string errors_again;
    if (!codec::parse_json(text, again, errors_again)) std::abort();
    if (codec::write_json(again) != text) std::abort();
    return 0;
}
