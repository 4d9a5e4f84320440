#include "json/text.h"

#include <memory>

#include "base_n/streams.h"

namespace codec {

namespace {

// One builder each, made once: their settings never change and making a
// reader or writer from them only reads them.
const Json::CharReaderBuilder& reader_builder() {
    static const Json::CharReaderBuilder builder;
    return builder;
}

const Json::StreamWriterBuilder& writer_builder() {
    static const Json::StreamWriterBuilder builder;
    return builder;
}

}  // namespace

bool parse_json(std::string_view text, Json::Value& out, std::string& errors) {
    const std::unique_ptr<Json::CharReader> reader(reader_builder().newCharReader());
    return reader->parse(text.data(), text.data() + text.size(), &out, &errors);
}

bool parse_json(std::istream& in, Json::Value& out, std::string& errors, const read_guard& guard) {
    return parse_json(read_all(in, guard), out, errors);
}

std::string write_json(const Json::Value& value) { return Json::writeString(writer_builder(), value); }

void write_json(const Json::Value& value, std::ostream& out) {
    const std::unique_ptr<Json::StreamWriter> writer(writer_builder().newStreamWriter());
    writer->write(value, &out);
}

}  // namespace codec
