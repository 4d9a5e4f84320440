// File-system operations of the core. Paths are used exactly as given: no shell,
// no expansion. Every operation reports failure by its result; only
// get_current_dir raises.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qx_impl::file_system {

bool can_read(const std::string& path);
bool can_write(const std::string& path);
// The file starts with the ELF magic, the mark of executables and native modules here.
bool can_execute(const std::string& path);
bool is_exe(const std::string& path);
// Starts with '/', or is drive-rooted in the form X:\ (kept for scripts written that way).
bool is_absolute_path(const std::string& path);
// The path opens for reading as a file (a directory does not).
bool exist(const std::string& path);
bool is_file(const std::string& path);
bool is_dir(const std::string& path);
// The whole content of a regular file (a pipe, a device or a directory is not
// one: a pipe could block forever, a device never end); nothing when the path
// is not a readable regular file or a read fails.
std::optional<std::string> read_regular_file(const std::string& path);

// Opens the source first; the destination is created (or truncated) only then.
// False when either cannot be opened, when both name the same file, or when any
// read, write or close fails.
bool copy(const std::string& source, const std::string& destination);
bool move(const std::string& source, const std::string& destination);
// Removes a file or an empty directory.
bool remove(const std::string& path);

bool mkdir(const std::string& path);
// Creates every missing directory along the path.
bool mkdir_p(const std::string& path);
// The mode text is one to four octal digits or a nine-letter pattern such as
// rwxr-x---; any other text changes nothing and gives false.
bool chmod(const std::string& path, const std::string& mode);
// Like chmod -R: the path itself and, for a directory, everything below it.
// Symbolic links met inside are left alone; ancestors are never touched.
bool chmod_r(const std::string& path, const std::string& mode);

// Seconds since 1970-01-01 UTC of the last status change (modification); 0 when
// the path cannot be queried.
std::int64_t change_time(const std::string& path);
std::int64_t modify_time(const std::string& path);

// Raises the runtime errors "Out of memory", "Permission denied" or
// "Unrecognised errno: <n>".
std::string get_current_dir();

// One entry of a directory listing; kind is a file type number (see below).
struct dir_entry {
    std::string name;
    std::int32_t kind;
};
// Every entry, "." and ".." included, in the order the system lists them; false
// (and nothing listed) when the path cannot be listed as a directory.
bool list_directory(const std::string& path, std::vector<dir_entry>& out);

// File type numbers: the type field of a file's status.
inline constexpr std::int32_t type_unknown = 0;
inline constexpr std::int32_t type_fifo = 0x1000;
inline constexpr std::int32_t type_chr = 0x2000;
inline constexpr std::int32_t type_dir = 0x4000;
inline constexpr std::int32_t type_blk = 0x6000;
inline constexpr std::int32_t type_reg = 0x8000;
inline constexpr std::int32_t type_lnk = 0xA000;
inline constexpr std::int32_t type_sock = 0xC000;

}  // namespace qx_impl::file_system

namespace qx_system_impl {

// The permission bits of a mode text, or nothing for a text that is neither one
// to four octal digits nor an exact nine-letter rwx pattern.
std::optional<unsigned> parse_mode(const std::string& text);
// The non-empty pieces of the text between separator characters.
std::vector<std::string> split(const std::string& text, const std::string& separators);
// The file type number of the path's status, 0 when it cannot be read.
std::int32_t get_file_type(const std::string& path);

}  // namespace qx_system_impl
