#include "package_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <vector>

#include "quenscript/process.h"
#include "type_ext/registry.h"
#include "type_ext/runtime/runtime.h"

namespace qx_fuzz {

namespace {

using qx_impl::any;
using context_ptr = std::shared_ptr<qx::context_type>;

constexpr std::string_view marker = "#== ";
// Enough to fuzz how packages meet; a bound on the files one input writes.
constexpr std::size_t max_packages = 8;
constexpr std::size_t max_name = 32;

// Never destroyed: the folder is removed at exit, after the statics are gone.
std::string& folder() {
    static auto* dir = new std::string;
    return *dir;
}

std::vector<std::string>& written() {
    static auto* files = new std::vector<std::string>;
    return *files;
}

void remove_written() {
    for (const std::string& f : written()) ::unlink(f.c_str());
    written().clear();
}

void remove_folder() {
    remove_written();
    if (!folder().empty()) ::rmdir(folder().c_str());
}

// Letters, digits and '_' only: a name never leaves the folder.
std::string clean_name(std::string_view text) {
    std::string name;
    for (char c : text) {
        if (name.size() == max_name) break;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') name += c;
    }
    return name;
}

// The last part of a path, cleaned, or empty.
std::string base_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view base = slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    const std::string stem = clean_name(dot == std::string_view::npos ? base : base.substr(0, dot));
    if (stem.empty()) return {};
    return stem + (dot == std::string_view::npos ? "" : "." + clean_name(base.substr(dot + 1)));
}

// Only the package files this target wrote are ever found: any other file name
// (a module, say) names nothing in the folder.
any import_here(const context_ptr& ctx, const std::string&, const std::string& name) {
    const std::string clean = clean_name(name);
    if (clean.empty() || clean.size() != name.size()) return qx::make_null_pointer();
    return qx_impl::runtime_qx_ext::import(ctx, folder(), clean);
}

any source_import_here(const context_ptr& ctx, const std::string& path) {
    const std::string base = base_of(path);
    if (base.empty() || !base.ends_with(".qxp")) return qx::make_null_pointer();
    return qx_impl::runtime_qx_ext::source_import(ctx, folder() + "/" + base);
}

void write_package(std::string_view name_line, std::string_view text) {
    const std::string name = clean_name(name_line);
    // No ELF magic: nothing the target writes is ever loaded as a module.
    if (name.empty() || written().size() == max_packages || text.starts_with("\x7f" "ELF")) return;
    const std::string file = folder() + "/" + name + ".qxp";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
    written().push_back(file);
}

}  // namespace

void package_folder::install() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qx_fuzz_XXXXXX";
    if (!::mkdtemp(templ.data())) {
        std::perror("qx_fuzz: cannot make the package folder");
        std::abort();
    }
    folder() = templ;
    std::atexit(remove_folder);
    qx::current_process->import_path = folder();

    using namespace qx_impl;
    add(runtime_ext, "import", qx::make_cni(import_here, true));
    add(runtime_ext, "source_import", qx::make_cni(source_import_here, true));
    add(context_ext, "import", qx::make_cni(import_here, true));
    add(context_ext, "source_import", qx::make_cni(source_import_here, true));
}

std::string package_folder::write_input(const char* data, std::size_t size) {
    remove_written();
    const std::string_view input(data, size);
    // Sections start at lines that begin with the marker.
    std::vector<std::size_t> starts;
    if (input.starts_with(marker)) starts.push_back(0);
    for (std::size_t at = input.find(std::string("\n").append(marker)); at != std::string_view::npos;
         at = input.find(std::string("\n").append(marker), at + 1))
        starts.push_back(at + 1);
    if (starts.empty()) return std::string(input);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t head = starts[i] + marker.size();
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : input.size();
        const std::size_t eol = std::min(input.find('\n', head), end);
        const std::string_view body = eol < end ? input.substr(eol + 1, end - eol - 1) : std::string_view();
        write_package(input.substr(head, eol - head), body);
    }
    return std::string(input.substr(0, starts.front()));
}

}  // namespace qx_fuzz
