// Directories and permissions: creating, listing, mode changes.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "common/file_system.h"

namespace qx_system_impl {

// Accepts one to four octal digits or nine letters in rwx order, the first character deciding
// which form is read. Other text gives nullopt, so a bad mode is never half applied.
std::optional<unsigned> parse_mode(const std::string& text) {
    if (text.empty()) return std::nullopt;
    if (text[0] >= '0' && text[0] <= '9') {
        if (text.size() > 4) return std::nullopt;
        unsigned mode = 0;
        for (char c : text) {
            if (c < '0' || c > '7') return std::nullopt;
            // For 755: 7, then 7 * 8 + 5 = 61, then 61 * 8 + 5 = 493, the value of octal 0755.
            mode = mode * 8 + static_cast<unsigned>(c - '0');
        }
        return mode;
    }
    if (text.size() != 9) return std::nullopt;
    static constexpr char letters[3] = {'r', 'w', 'x'};
    unsigned mode = 0;
    for (int i = 0; i < 9; ++i) {
        const char c = text[static_cast<std::size_t>(i)];
        // Position i stands for bit 8 - i, and its letter must be the one due there. rwxr-xr-x
        // sets bits 8, 7, 6, 5, 3, 2 and 0, which again makes 493.
        if (c == letters[i % 3])
            mode |= 1u << (8 - i);
        else if (c != '-')
            return std::nullopt;
    }
    return mode;
}

// Any character of separators ends a piece. Empty pieces are not kept: /a//b/ split at / gives a
// and b.
std::vector<std::string> split(const std::string& text, const std::string& separators) {
    std::vector<std::string> pieces;
    std::string current;
    for (char c : text) {
        if (separators.find(c) == std::string::npos) {
            current.push_back(c);
        } else if (!current.empty()) {
            pieces.push_back(std::move(current));
            // A moved-from string has unspecified contents, so it is cleared before reuse.
            current.clear();
        }
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    return pieces;
}

// Follows links, so a link to a directory reports a directory. 0 means the path could not be
// examined.
std::int32_t get_file_type(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return static_cast<std::int32_t>(st.st_mode & S_IFMT);
}

}  // namespace qx_system_impl

namespace qx_impl::file_system {

namespace {

std::int32_t kind_of(unsigned char d_type) {
    switch (d_type) {
        case DT_FIFO: return type_fifo;
        case DT_CHR: return type_chr;
        case DT_DIR: return type_dir;
        case DT_BLK: return type_blk;
        case DT_REG: return type_reg;
        case DT_LNK: return type_lnk;
        case DT_SOCK: return type_sock;
        // DT_UNKNOWN also ends here; list_directory then asks the file itself.
        default: return type_unknown;
    }
}

struct dir_guard {
    DIR* dir;
    ~dir_guard() {
        if (dir) ::closedir(dir);
    }
};

// The mode goes on first, then below, as chmod -R does. Links met inside are
// not followed and not changed.
bool chmod_tree(const std::string& path, mode_t mode) {
    if (::chmod(path.c_str(), mode) != 0) return false;
    struct stat st {};
    // chmod follows a link but lstat does not: if the starting path is a link, its target gets the
    // mode and the walk stops there.
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return true;

    dir_guard d{::opendir(path.c_str())};
    // The mode is already on, so one that denies the caller reading makes this fail, and the
    // entries below keep their modes.
    if (!d.dir) return false;
    bool ok = true;
    const std::string prefix = path.back() == '/' ? path : path + "/";
    for (;;) {
        // readdir returns null both at the end and on an error; a cleared errno tells the two
        // apart.
        errno = 0;
        const dirent* e = ::readdir(d.dir);
        if (!e) {
            if (errno != 0) ok = false;
            break;
        }
        const std::string_view name = e->d_name;
        // Following these two would loop on the directory itself or climb to its parent.
        if (name == "." || name == "..") continue;
        const std::string child = prefix + e->d_name;
        struct stat cst {};
        if (::lstat(child.c_str(), &cst) != 0) {
            // A failure is remembered but the remaining entries are still handled.
            ok = false;
            continue;
        }
        if (S_ISLNK(cst.st_mode)) continue;
        if (!chmod_tree(child, mode)) ok = false;
    }
    return ok;
}

}  // namespace

// The process's umask narrows 0777. An existing path gives false, unlike in mkdir_p.
bool mkdir(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

// Creates the levels from the top: /a/b tries /a/ and then /a/b/. Levels that are directories
// already are passed over, an empty path gives true, and levels made before a failure stay.
bool mkdir_p(const std::string& path) {
    std::string prefix = !path.empty() && path[0] == '/' ? "/" : "";
    for (const std::string& piece : qx_system_impl::split(path, "/")) {
        prefix += piece;
        prefix += '/';
        if (qx_system_impl::get_file_type(prefix) != type_dir && ::mkdir(prefix.c_str(), 0777) != 0) return false;
    }
    return true;
}

bool chmod(const std::string& path, const std::string& mode) {
    const auto bits = qx_system_impl::parse_mode(mode);
    return bits && ::chmod(path.c_str(), static_cast<mode_t>(*bits)) == 0;
}

bool chmod_r(const std::string& path, const std::string& mode) {
    const auto bits = qx_system_impl::parse_mode(mode);
    // The empty path is refused here because chmod_tree looks at the path's last character.
    return bits && !path.empty() && chmod_tree(path, static_cast<mode_t>(*bits));
}

// out is replaced just on full success; a failed listing leaves it as it was. The entries . and ..
// are included, and the order is the one readdir gives.
bool list_directory(const std::string& path, std::vector<dir_entry>& out) {
    dir_guard d{path.empty() ? nullptr : ::opendir(path.c_str())};
    if (!d.dir) return false;
    std::vector<dir_entry> entries;
    const std::string prefix = path.back() == '/' ? path : path + "/";
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(d.dir);
        if (!e) {
            if (errno != 0) return false;
            break;
        }
        std::int32_t kind = kind_of(e->d_type);
        if (e->d_type == DT_UNKNOWN) {
            // Some file systems do not tell the type in the listing.
            struct stat st {};
            const std::string child = prefix + e->d_name;
            // lstat, so that a link is reported as a link, as DT_LNK would be.
            kind = ::lstat(child.c_str(), &st) == 0 ? static_cast<std::int32_t>(st.st_mode & S_IFMT) : type_unknown;
        }
        entries.push_back({e->d_name, kind});
    }
    out = std::move(entries);
    return true;
}

}  // namespace qx_impl::file_system
