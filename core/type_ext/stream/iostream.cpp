// The iostream namespace: file streams, output precision, seek directions and
// open modes, and the char_buff type.
#include <fstream>

#include "type_ext/registry.h"
#include "type_ext/stream/close_on_exec.h"
#include "type_ext/stream/streams.h"

namespace qx_impl::iostream_qx_ext {

namespace {

using mode = std::ios_base::openmode;

// A program the script starts must not inherit the file.
template <class FileStream>
std::shared_ptr<FileStream> open_stream(const std::string& path, mode m) {
    // The constructor opens the file, and a failed open only sets the stream's fail state, since
    // no exceptions are enabled on it. The stream returned is therefore never null, and
    // close_on_exec returns early when the file is not open.
    auto stream = std::make_shared<FileStream>(path, m);
    close_on_exec(*stream);
    return stream;
}

// The stream is handed out even when the open failed: its good() tells.
any open_file(const std::string& path, mode m) {
    // The input test comes first, so a mode with both in and out set still gives an input stream.
    if (m & std::ios_base::in) return any::make<istream_ptr>(open_stream<std::ifstream>(path, m | std::ios_base::in));
    // app alone is enough: out is added to it here, so existing content is kept and writes go to
    // the end. A mode of out alone empties an existing file.
    if (m & (std::ios_base::out | std::ios_base::app))
        return any::make<ostream_ptr>(open_stream<std::ofstream>(path, m | std::ios_base::out));
    // Reached when none of in, out and app is set, for example with binary alone. Nothing has been
    // opened by then.
    throw qx::lang_error("Unsupported openmode.");
}

void setprecision(const qx::numeric& n) {
    // Only the low 32 bits are kept, read as signed: 4294967302 (2^32 + 6) gives 6, and -1 stays
    // -1. The setting belongs to the current process object, not to one stream.
    qx::current_process->output_precision = static_cast<std::int32_t>(static_cast<std::uint32_t>(n.as_integer()));
}

// Each call makes a separate, empty buffer that can be both read and written.
any new_char_buff() { return any::make<charbuff_ptr>(std::make_shared<std::stringstream>()); }

}  // namespace

void init() {
    using std::ios_base;
    // These values are the direction argument of seek_from on both kinds of stream.
    add(seekdir_ext, "start", constant(ios_base::beg));
    add(seekdir_ext, "finish", constant(ios_base::end));
    add(seekdir_ext, "present", constant(ios_base::cur));

    add(openmode_ext, "in", constant(ios_base::in));
    add(openmode_ext, "bin_in", constant(ios_base::in | ios_base::binary));
    add(openmode_ext, "out", constant(ios_base::out));
    add(openmode_ext, "bin_out", constant(ios_base::out | ios_base::binary));
    add(openmode_ext, "app", constant(ios_base::app));
    add(openmode_ext, "bin_app", constant(ios_base::app | ios_base::binary));

    add(iostream_ext, "istream", namespace_value(istream_ext));
    add(iostream_ext, "ostream", namespace_value(ostream_ext));
    add(iostream_ext, "seekdir", namespace_value(seekdir_ext));
    add(iostream_ext, "openmode", namespace_value(openmode_ext));
    add(iostream_ext, "char_buff", type_value(new_char_buff, charbuff_ext, typeid(charbuff_ptr)));
    add(iostream_ext, "fstream", qx::make_cni(open_file, false));
    add(iostream_ext, "ifstream",
        qx::make_cni([](const std::string& path) { return open_file(path, ios_base::in); }, false));
    add(iostream_ext, "ofstream",
        qx::make_cni([](const std::string& path) { return open_file(path, ios_base::out); }, false));
    add(iostream_ext, "setprecision", qx::make_cni(setprecision, false));
}

}  // namespace qx_impl::iostream_qx_ext
