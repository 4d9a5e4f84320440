#include "digest/hash_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace codec {

namespace {
// Large enough that the system call per block costs little next to the digest,
// small enough that the block stays in the processor's cache between the read
// and the digest.
constexpr std::size_t block_size = 1 << 18;

struct fd_closer {
    int fd;
    ~fd_closer() { ::close(fd); }
};
}  // namespace

bool read_file_blocks(const std::string& path, void (*sink)(void*, const void*, std::size_t), void* ctx,
                      const read_guard& guard) {
    // The system reads the path up to its first NUL, which would name another file.
    if (path.find('\0') != std::string::npos) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    fd_closer closer{fd};
    // One block per thread, kept: a fresh one would cost its page faults on every call.
    thread_local const std::unique_ptr<char[]> block(new char[block_size]);
    for (;;) {
        guard.check();
        const ssize_t got = ::read(fd, block.get(), block_size);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;  // a directory, a device error: no digest of a part
        }
        sink(ctx, block.get(), static_cast<std::size_t>(got));
    }
}

}  // namespace codec
