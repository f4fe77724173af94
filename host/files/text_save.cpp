#include "files/text_save.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin::files {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kMark = "\xEF\xBB\xBF";
// Enough of the old file to see its mark and its first line break.
constexpr std::size_t kSniffBytes = 64 * 1024;

std::string reason(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// Closes the descriptor and removes the temporary file unless it was put in place.
class TempFile {
public:
    explicit TempFile(std::string pattern) : path_(std::move(pattern)) {
        fd_ = ::mkstemp(path_.data());
        created_ = fd_ >= 0;
    }
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (created_ && !kept_) ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool opened() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Closing reports late write errors (NFS, full disks).
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }
    void kept() { kept_ = true; }

private:
    std::string path_;
    int fd_ = -1;
    bool created_ = false;
    bool kept_ = false;
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string leadingBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(kSniffBytes, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

}  // namespace

TextForm formOf(std::string_view bytes) {
    TextForm form;
    form.byteOrderMark = bytes.substr(0, kMark.size()) == kMark;
    const auto newline = bytes.find('\n');
    form.crlf = newline != std::string_view::npos && newline > 0 && bytes[newline - 1] == '\r';
    return form;
}

std::string inForm(std::string_view text, TextForm form) {
    if (text.substr(0, kMark.size()) == kMark) text.remove_prefix(kMark.size());
    std::string out;
    out.reserve(text.size() + (form.byteOrderMark ? kMark.size() : 0) + (form.crlf ? text.size() / 16 : 0));
    if (form.byteOrderMark) out.append(kMark);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // taken with the '\n'
        if (c == '\n' && form.crlf) out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

std::string saveText(const fs::path& requested, std::string_view text) {
    if (!requested.is_absolute()) return "cannot write " + requested.string() + ": not an absolute path";
    std::error_code error;
    // A link stays a link: its target is what gets the new text.
    fs::path path = requested;
    if (fs::is_symlink(requested, error)) {
        path = fs::canonical(requested, error);
        if (error) return "cannot write " + requested.string() + ": " + error.message();
    }
    const std::string shown = requested.string();

    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return reason("cannot write " + shown, errno);
    if (exists) {
        if (!S_ISREG(old.st_mode)) return "cannot write " + shown + ": not a regular file";
        // The rename below would replace a read-only file all the same; the writer
        // made it read-only for a reason. Without any write bit it is read-only even
        // to the superuser, whom access() lets through.
        if (::access(path.c_str(), W_OK) != 0) return reason("cannot write " + shown, errno);
        if ((old.st_mode & 0222) == 0) return "cannot write " + shown + ": the file is read-only";
    }
    const TextForm form = exists ? formOf(leadingBytes(path)) : TextForm{};
    const std::string bytes = inForm(text, form);

    std::string pattern = path.parent_path().string();
    pattern.append("/.").append(path.filename().string()).append(".XXXXXX");
    TempFile temp(std::move(pattern));
    if (!temp.opened()) return reason("cannot write " + shown, errno);
    mode_t mode = 0;
    if (exists) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(temp.fd(), mode) != 0) return reason("cannot write " + shown, errno);
    if (!writeAll(temp.fd(), bytes) || ::fsync(temp.fd()) != 0) return reason("cannot write " + shown, errno);
    if (temp.close() != 0) return reason("cannot write " + shown, errno);
    if (::rename(temp.path().c_str(), path.c_str()) != 0) return reason("cannot write " + shown, errno);
    temp.kept();
    return {};
}

}  // namespace tavrin::files
