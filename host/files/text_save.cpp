#include "files/text_save.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include <glib.h>

#include "files/leftovers.h"

namespace tavrin::files {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kMark = "\xEF\xBB\xBF";
constexpr int kNameAttempts = 100;

struct Line {
    std::string_view body;
    std::string_view ending;  // "\r\n", "\n", or "" for a last line without one
};

// Lines broken at "\n" only: a lone "\r" is part of its line.
std::vector<Line> linesOf(std::string_view text) {
    std::vector<Line> lines;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        if (newline == std::string_view::npos) {
            lines.push_back({text, {}});
            break;
        }
        const bool crlf = newline > 0 && text[newline - 1] == '\r';
        const std::size_t bodyEnd = crlf ? newline - 1 : newline;
        lines.push_back({text.substr(0, bodyEnd), text.substr(bodyEnd, newline + 1 - bodyEnd)});
        text.remove_prefix(newline + 1);
    }
    return lines;
}

// The ending most of the lines have; on a tie, the first line's.
std::string_view usualEnding(const std::vector<Line>& lines) {
    std::size_t crlf = 0;
    std::size_t lf = 0;
    std::string_view first;
    for (const auto& line : lines) {
        if (line.ending.empty()) continue;
        if (first.empty()) first = line.ending;
        (line.ending.size() == 2 ? crlf : lf) += 1;
    }
    if (crlf != lf) return crlf > lf ? "\r\n" : "\n";
    return first.empty() ? "\n" : first;
}

std::string_view withoutMark(std::string_view text) {
    if (text.substr(0, kMark.size()) == kMark) text.remove_prefix(kMark.size());
    return text;
}

// Closes the descriptor and removes the file unless it was kept.
class ScratchFile {
public:
    // A fresh file `prefix` + six letters or digits, created with `mode` less the umask.
    ScratchFile(const std::string& prefix, mode_t mode) {
        static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
            std::string candidate = prefix;
            for (int i = 0; i < 6; ++i) candidate.push_back(kLetters[g_random_int_range(0, sizeof kLetters - 1)]);
            fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd_ >= 0) path_ = std::move(candidate);
            if (fd_ < 0 && errno != EEXIST) break;
        }
    }
    ~ScratchFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty() && !kept_) ::unlink(path_.c_str());
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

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

// So that a rename or a removal in it survives a crash of the system.
void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Best effort: a file system without them, or attributes this user may not set,
// leave the new file with its own.
void copyAttributes(const fs::path& from, int to) {
    const ssize_t listSize = ::listxattr(from.c_str(), nullptr, 0);
    if (listSize <= 0) return;
    std::string names(static_cast<std::size_t>(listSize), '\0');
    const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size());
    if (got <= 0) return;
    names.resize(static_cast<std::size_t>(got));
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.c_str() + at);
        at += name.size() + 1;
        const ssize_t valueSize = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
        if (valueSize < 0) continue;
        std::string value(static_cast<std::size_t>(valueSize), '\0');
        const ssize_t read = ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
        if (read < 0) continue;
        ::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(read), 0);
    }
}

std::int64_t modifiedNs(const struct stat& info) {
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

SaveResult failure(std::string reason) {
    SaveResult result;
    result.reason = std::move(reason);
    return result;
}

SaveResult changed(FileStamp found) {
    SaveResult result;
    result.status = SaveStatus::Changed;
    result.stamp = std::move(found);
    return result;
}

SaveResult saved(const std::string& bytes, const struct stat& written) {
    SaveResult result;
    result.status = SaveStatus::Saved;
    result.stamp.exists = true;
    result.stamp.size = bytes.size();
    result.stamp.modifiedNs = modifiedNs(written);
    result.stamp.hash = sha256Of(bytes);
    return result;
}

// Whether the file is still the one compared, by its size and time.
bool untouchedSince(const fs::path& path, const FileRead& compared) {
    struct stat now {};
    if (::stat(path.c_str(), &now) != 0) return !compared.stamp.exists && errno == ENOENT;
    return compared.stamp.exists && static_cast<std::uint64_t>(now.st_size) == compared.stamp.size &&
           modifiedNs(now) == compared.stamp.modifiedNs;
}

// A file with several hard links: the backup first, then the new text over the
// old in the same inode.
SaveResult saveInPlace(const fs::path& path, const std::string& old, const std::string& bytes) {
    const fs::path folder = path.parent_path();
    ScratchFile backup(folder.string() + "/." + path.filename().string() + ".backup-", 0600);
    if (!backup.opened()) return failure(errorReason(errno));
    if (!writeAll(backup.fd(), old) || ::fsync(backup.fd()) != 0 || backup.close() != 0) {
        return failure(errorReason(errno));
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return failure(errorReason(errno));
    bool done = writeAll(fd, bytes) && ::fsync(fd) == 0;
    int error = done ? 0 : errno;
    struct stat written {};
    ::fstat(fd, &written);
    if (::close(fd) != 0 && done) {
        done = false;
        error = errno;
    }
    if (!done) {
        // Put the old text back; if even that fails the backup stays for the writer.
        const int again = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        const bool restored = again >= 0 && writeAll(again, old) && ::fsync(again) == 0;
        if (again >= 0) ::close(again);
        if (!restored) {
            backup.kept();
            return failure(errorReason(error) + "，原来的内容在 " + backup.path());
        }
        return failure(errorReason(error));
    }
    return saved(bytes, written);
}

}  // namespace

std::string inForm(std::string_view text, std::string_view old) {
    const bool mark = old.substr(0, kMark.size()) == kMark;
    const auto before = linesOf(withoutMark(old));
    const auto after = linesOf(withoutMark(text));
    const std::string_view usual = usualEnding(before);
    // Lines unchanged at the start and at the end keep their endings.
    std::size_t head = 0;
    while (head < before.size() && head < after.size() && before[head].body == after[head].body) ++head;
    std::size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail].body == after[after.size() - 1 - tail].body) {
        ++tail;
    }
    std::string out;
    out.reserve(text.size() + text.size() / 16 + kMark.size());
    if (mark) out.append(kMark);
    for (std::size_t i = 0; i < after.size(); ++i) {
        out.append(after[i].body);
        if (after[i].ending.empty()) continue;
        std::string_view ending = usual;
        if (i < head) {
            ending = before[i].ending;
        } else if (i >= after.size() - tail) {
            ending = before[before.size() - (after.size() - i)].ending;
        }
        out.append(ending.empty() ? usual : ending);
    }
    return out;
}

std::string errorReason(int error) {
    const char* said = "未知错误";
    switch (error) {
        case EACCES:
        case EPERM: said = "没有写入权限"; break;
        case EROFS: said = "所在的文件系统是只读的"; break;
        case ENOSPC: said = "磁盘空间不足"; break;
        case EDQUOT: said = "超出磁盘配额"; break;
        case ENOENT: said = "所在的文件夹不存在"; break;
        case ENOTDIR: said = "路径中有一段不是文件夹"; break;
        case EISDIR: said = "这是一个文件夹"; break;
        case ENAMETOOLONG: said = "文件名太长"; break;
        case ELOOP: said = "符号链接层数太多"; break;
        case EIO: said = "读写设备出错"; break;
        case EFBIG: said = "文件超出文件系统允许的大小"; break;
        case EMFILE:
        case ENFILE: said = "打开的文件太多"; break;
        case EBUSY:
        case ETXTBSY: said = "文件正被占用"; break;
        case EEXIST: said = "无法创建临时文件"; break;
        default: break;
    }
    const char* name = ::strerrorname_np(error);
    return name ? std::string(said) + "（" + name + "）" : std::string(said);
}

SaveResult saveText(const fs::path& requested, std::string_view text, const std::optional<FileStamp>& expected) {
    if (!requested.is_absolute()) return failure("路径不是绝对路径");
    std::error_code error;
    // A link stays a link: its target is what gets the new text.
    fs::path path = requested;
    if (fs::is_symlink(requested, error)) {
        path = fs::weakly_canonical(requested, error);
        if (error) return failure(errorReason(error.value()));
    }

    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return failure(errorReason(errno));
    FileRead current;
    current.status = ReadStatus::Missing;
    if (exists) {
        if (!S_ISREG(old.st_mode)) return failure("这不是普通文件");
        // The rename below would replace a read-only file all the same; the writer
        // made it read-only for a reason. Without any write bit it is read-only even
        // to the superuser, whom access() lets through.
        if (::access(path.c_str(), W_OK) != 0) return failure(errorReason(errno));
        if ((old.st_mode & 0222) == 0) return failure("文件是只读的");
        current = readRegularFile(path);
        if (current.status == ReadStatus::Failed) return failure(errorReason(current.error));
        if (current.status == ReadStatus::NotRegular) return failure("这不是普通文件");
    }
    if (expected && (current.status == ReadStatus::TooLarge || !sameVersion(current.stamp, *expected))) {
        return changed(current.stamp);
    }
    const std::string bytes = inForm(text, current.bytes);
    if (exists && old.st_nlink > 1) {
        if (current.status != ReadStatus::Read) return failure("文件太大，无法先做备份");
        return saveInPlace(path, current.bytes, bytes);
    }

    const fs::path folder = path.parent_path();
    ScratchFile temp(folder.string() + "/" + savePrefixOf(path), 0666);
    if (!temp.opened()) return failure(errorReason(errno));
    if (exists) {
        // Only the superuser, or an owner in the group, may give these; else the
        // file becomes the writer's own, as with any editor that saves by rename.
        if (::fchown(temp.fd(), old.st_uid, old.st_gid) != 0) (void)::fchown(temp.fd(), static_cast<uid_t>(-1), old.st_gid);
        if (::fchmod(temp.fd(), old.st_mode & 07777) != 0) return failure(errorReason(errno));
        copyAttributes(path, temp.fd());
    }
    if (!writeAll(temp.fd(), bytes) || ::fsync(temp.fd()) != 0) return failure(errorReason(errno));
    struct stat written {};
    if (::fstat(temp.fd(), &written) != 0) return failure(errorReason(errno));
    if (temp.close() != 0) return failure(errorReason(errno));
    if (expected && !untouchedSince(path, current)) {
        FileRead now = readRegularFile(path);
        return changed(now.stamp);
    }
    if (::rename(temp.path().c_str(), path.c_str()) != 0) return failure(errorReason(errno));
    temp.kept();
    syncFolder(folder);
    return saved(bytes, written);
}

}  // namespace tavrin::files
