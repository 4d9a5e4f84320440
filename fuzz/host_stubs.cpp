#include "host_stubs.h"

#include <iostream>
#include <sstream>
#include <string_view>

#include "type_ext/registry.h"
#include "type_ext/stream/streams.h"

namespace qx_fuzz {

namespace {

using qx_impl::add;
using qx_impl::any;

// A stream buffer that takes every character and keeps none.
class null_buffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

any refused(qx::args_type&) { throw qx::lang_error("Not available in the fuzzing host."); }

void refuse(const std::shared_ptr<qx::name_space>& ns, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) add(ns, name, qx_impl::raw_callable(refused));
}

}  // namespace

void install_host_stubs() {
    // Never destroyed: the standard streams keep writing into the sink until the
    // very end of the process, after every static of this program is gone.
    static null_buffer& sink = *new null_buffer;
    static std::ostream& null_out = *new std::ostream(&sink);
    static std::istringstream& empty_in = *new std::istringstream;
    // Whatever the core itself writes (error reports of finalisers, say) goes too.
    std::cout.rdbuf(&sink);
    std::cerr.rdbuf(&sink);
    std::clog.rdbuf(&sink);

    using namespace qx_impl;
    add(system_ext, "in", protected_value(unowned_stream<std::istream>(empty_in)));
    add(system_ext, "out", protected_value(unowned_stream<std::ostream>(null_out)));
    add(system_ext, "err", protected_value(unowned_stream<std::ostream>(null_out)));
    add(system_ext, "log", protected_value(unowned_stream<std::ostream>(null_out)));
    add(system_ext, "run", qx::make_cni([](const std::string&) { return qx::numeric(127); }, false));
    refuse(file_ext, {"copy", "rename", "remove"});
    refuse(path_ext, {"copy", "rename", "remove", "mkdir", "mkdir_p", "chmod", "chmod_r"});
    refuse(iostream_ext, {"fstream", "ifstream", "ofstream"});
    refuse(console_ext, {"gotoxy", "echo", "cursor", "clrscr", "getch", "kbhit"});
}

}  // namespace qx_fuzz
