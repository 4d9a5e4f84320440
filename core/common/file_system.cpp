// Files: access and type tests, copying, renaming, removing, times, the
// current directory.
#include "common/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "quenscript/errors.h"

namespace qx_impl::file_system {

namespace {

// Closes the descriptor on every way out.
struct fd_guard {
    int fd;
    // Takes over the descriptor. A negative one, from a failed open, is allowed and is not closed.
    explicit fd_guard(int f) noexcept : fd(f) {}
    ~fd_guard() {
        if (fd >= 0) ::close(fd);
    }
    // A copy would close the same number twice, perhaps after it had been given to another file.
    fd_guard(const fd_guard&) = delete;
    fd_guard& operator=(const fd_guard&) = delete;
    // Closes now and tells whether the close reported an error.
    bool close_checked() noexcept {
        const int f = fd;
        // Cleared first so that the destructor does not close the descriptor again.
        fd = -1;
        return ::close(f) == 0;
    }
};

// O_NONBLOCK: opening a FIFO for a test must not wait for a writer.
int open_for_test(const std::string& path) noexcept {
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// write may take fewer bytes than asked: if 4096 of 65536 are taken, data moves on by 4096 and
// 61440 remain. An interrupted call is repeated.
bool write_all(int fd, const char* data, std::size_t n) noexcept {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

// access judges by the real user id, not the effective one, and a directory can pass too.
bool can_read(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

bool can_write(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

// Looks at the content, not at permission bits: the file must be readable and begin with the four
// ELF magic bytes. A script with its execute bit set gives false, as does a file shorter than four
// bytes.
bool can_execute(const std::string& path) {
    fd_guard f(open_for_test(path));
    if (f.fd < 0) return false;
    unsigned char magic[4] = {};
    ssize_t n;
    do {
        n = ::read(f.fd, magic, sizeof magic);
    } while (n < 0 && errno == EINTR);
    return n == 4 && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

bool is_exe(const std::string& path) { return can_execute(path); }

bool is_absolute_path(const std::string& path) {
    if (path.empty()) return false;
    // A drive form such as C:\x counts as absolute too; C: alone or C:/x does not.
    return path[0] == '/' || (path.size() >= 3 && path[1] == ':' && path[2] == '\\');
}

// Asks for something that can be opened for reading and is not a directory. A link whose target is
// gone gives false.
bool exist(const std::string& path) {
    fd_guard f(open_for_test(path));
    struct stat st {};
    return f.fd >= 0 && ::fstat(f.fd, &st) == 0 && !S_ISDIR(st.st_mode);
}

std::optional<std::string> read_regular_file(const std::string& path) {
    // Opening without blocking, then testing what was opened, leaves no gap in
    // which the path could turn into a pipe.
    fd_guard f(open_for_test(path));
    struct stat st {};
    // Testing the open descriptor instead of the path keeps the answer tied to the file that is
    // read below.
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n == 0) return text;
        if (n < 0) {
            if (errno == EINTR) continue;
            // Text read before the error is dropped, so a caller never gets part of a file as if
            // it were whole.
            return std::nullopt;
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
}

bool is_file(const std::string& path) { return qx_system_impl::get_file_type(path) == type_reg; }

bool is_dir(const std::string& path) { return qx_system_impl::get_file_type(path) == type_dir; }

// The destination gets the default mode 0666 narrowed by the umask when it is created; the
// source's mode and times are not carried over. A failure during the loop leaves a partly written
// destination.
bool copy(const std::string& source, const std::string& destination) {
    fd_guard in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat from {};
    if (in.fd < 0 || ::fstat(in.fd, &from) != 0 || S_ISDIR(from.st_mode)) return false;

    // Not truncated yet: copying a file onto itself would empty it first.
    fd_guard out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    struct stat to {};
    if (out.fd < 0 || ::fstat(out.fd, &to) != 0) return false;
    // Device and inode together identify a file, so this also catches two hard links or a symbolic
    // link to the source.
    if (from.st_dev == to.st_dev && from.st_ino == to.st_ino) return false;
    // Pipes and devices have no length to cut, so they are written to as they are.
    if (S_ISREG(to.st_mode) && ::ftruncate(out.fd, 0) != 0) return false;

    char block[65536];
    for (;;) {
        const ssize_t n = ::read(in.fd, block, sizeof block);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (!write_all(out.fd, block, static_cast<std::size_t>(n))) return false;
    }
    // Some file systems report a failed write as late as the close, so its result decides the
    // copy's.
    return out.close_checked();
}

// rename replaces an existing destination file, and fails between different file systems, where no
// copy is attempted.
bool move(const std::string& source, const std::string& destination) {
    return std::rename(source.c_str(), destination.c_str()) == 0;
}

// Also removes a directory, provided it is empty.
bool remove(const std::string& path) { return std::remove(path.c_str()) == 0; }

std::int64_t change_time(const std::string& path) {
    struct stat st {};
    // st_ctime is the last change of the inode, such as a new mode or owner, not the creation
    // time. A failed stat gives 0.
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_ctime) : 0;
}

std::int64_t modify_time(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_mtime) : 0;
}

std::string get_current_dir() {
    std::string buffer(260, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size())) {
            // getcwd ends the path with a zero byte; the unused rest of the buffer is cut off.
            buffer.resize(std::strlen(buffer.c_str()));
            return buffer;
        }
        // Saved at once, because later calls may overwrite errno.
        const int e = errno;
        // The buffer doubles from 260 until it reaches 1 MiB or more, at 1064960 bytes; if that is
        // still too short, ERANGE falls through to the last throw.
        if (e == ERANGE && buffer.size() < (std::size_t{1} << 20)) {
            buffer.assign(buffer.size() * 2, '\0');
            continue;
        }
        if (e == ENOMEM) throw qx::runtime_error("Out of memory");
        if (e == EACCES) throw qx::runtime_error("Permission denied");
        throw qx::runtime_error("Unrecognised errno: " + std::to_string(e));
    }
}

}  // namespace qx_impl::file_system
