/*
 * Reads a file into memory together with the stamp of the version read, and compares stamps.
 * readRegularFile opens without blocking, checks type and size through the open descriptor, then
 * reads to end of file; sha256Of hashes the bytes for the stamp, and sameVersion compares stamps
 * by existence, size and hash only, ignoring the modification time.
 */
#include "files/text_read.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include "base/glib_handles.h"

namespace tavrin::files {

bool sameVersion(const FileStamp& a, const FileStamp& b) {
    if (a.exists != b.exists) return false;
    // Two missing files match whatever their other fields hold.
    return !a.exists || (a.size == b.size && a.hash == b.hash);
}

std::string sha256Of(std::string_view bytes) {
    GCharPtr digest(g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()),
                                                bytes.size()));
    return digest.get();
}

namespace {

// Closes the descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

FileRead failed(ReadStatus status, int error = 0) {
    FileRead read;
    read.status = status;
    read.error = error;
    return read;
}

}  // namespace

FileRead readRegularFile(const std::filesystem::path& path, std::size_t limit) {
    // Non-blocking: opening a FIFO with no writer must not wait for one.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) return failed(errno == ENOENT ? ReadStatus::Missing : ReadStatus::Failed, errno);
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return failed(ReadStatus::Failed, errno);
    if (!S_ISREG(info.st_mode)) return failed(ReadStatus::NotRegular);
    if (static_cast<std::uint64_t>(info.st_size) > limit) return failed(ReadStatus::TooLarge);
    FileRead read;
    // One byte beyond the reported size lets a full buffer show the file has grown: a 10-byte file
    // gets 11 bytes, and reading all 11 reaches the growth step.
    read.bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == read.bytes.size()) {
            if (read.bytes.size() > limit) return failed(ReadStatus::TooLarge);
            // Growth stops at limit + 1 bytes, just enough to see that the limit was passed.
            read.bytes.resize(std::min(limit + 1, read.bytes.size() * 2));
        }
        const ssize_t got = ::read(file.fd, read.bytes.data() + filled, read.bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return failed(ReadStatus::Failed, errno);
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled > limit) return failed(ReadStatus::TooLarge);
    read.bytes.resize(filled);
    read.status = ReadStatus::Read;
    read.stamp.exists = true;
    read.stamp.size = filled;
    // The time comes from the fstat taken before reading.
    read.stamp.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    read.stamp.hash = sha256Of(read.bytes);
    return read;
}

}  // namespace tavrin::files
