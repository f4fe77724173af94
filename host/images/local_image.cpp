#include "images/local_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace tavrin::images {
namespace fs = std::filesystem;
namespace {

// How far into a file the SVG test looks for the root element, past the XML
// declaration, comments and a document type declaration.
constexpr std::size_t kSvgProlog = 4096;

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::uint32_t littleEndian32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

// "BM" alone starts plenty of text files; a real bitmap follows it with one of the
// known sizes of its info header.
bool isBitmap(std::string_view head) {
    if (head.size() < 18 || !startsWith(head, "BM")) return false;
    constexpr std::array<std::uint32_t, 8> kInfoHeaderSizes{12, 16, 40, 52, 56, 64, 108, 124};
    const std::uint32_t size = littleEndian32(head, 14);
    return std::find(kInfoHeaderSizes.begin(), kInfoHeaderSizes.end(), size) != kInfoHeaderSizes.end();
}

// Moves past `end`, or to the end of `text` when it never comes.
std::string_view skipPast(std::string_view text, std::string_view end) {
    const auto at = text.find(end);
    return at == std::string_view::npos ? std::string_view() : text.substr(at + end.size());
}

// True when the document's first element is <svg>, after an optional byte-order
// mark, XML declaration, processing instructions, comments and document type.
bool hasSvgRoot(std::string_view text) {
    text = text.substr(0, kSvgProlog);
    if (startsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
    while (true) {
        while (!text.empty() && isXmlSpace(text.front())) text.remove_prefix(1);
        if (startsWith(text, "<?")) {
            text = skipPast(text, "?>");
        } else if (startsWith(text, "<!--")) {
            text = skipPast(text.substr(4), "-->");
        } else if (text.size() >= 9 && equalsIgnoringCase(text.substr(0, 9), "<!DOCTYPE")) {
            const auto close = text.find('>');
            const auto subset = text.find('[');
            text = subset < close ? skipPast(skipPast(text, "]"), ">") : skipPast(text, ">");
        } else {
            break;
        }
    }
    if (!startsWith(text, "<svg") || text.size() < 5) return false;
    const char after = text[4];
    return isXmlSpace(after) || after == '>' || after == '/';
}

// Owns an open file descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

Refusal notFound(const std::string& path) { return {Refusal::Kind::NotFound, "no such file: " + path}; }
Refusal forbidden(const std::string& path, const std::string& why) {
    return {Refusal::Kind::Forbidden, "refused " + path + ": " + why};
}

// Reads the whole file, refusing it when it turns out larger than the limit.
std::optional<std::string> readAll(int fd, std::size_t expected) {
    std::string bytes;
    bytes.reserve(std::min(expected, kMaxLocalImageBytes) + 1);
    std::array<char, 64 * 1024> buffer{};
    while (true) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) return bytes;
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
        if (bytes.size() > kMaxLocalImageBytes) return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> imageMediaType(std::string_view head, std::string_view extension) {
    if (startsWith(head, "\x89PNG\r\n\x1A\n")) return "image/png";
    if (startsWith(head, "\xFF\xD8\xFF")) return "image/jpeg";
    if (startsWith(head, "GIF87a") || startsWith(head, "GIF89a")) return "image/gif";
    if (head.size() >= 12 && startsWith(head, "RIFF") && head.substr(8, 4) == "WEBP") return "image/webp";
    if (isBitmap(head)) return "image/bmp";
    if (equalsIgnoringCase(extension, "svg") && hasSvgRoot(head)) return "image/svg+xml";
    return std::nullopt;
}

std::optional<std::string> localImagePath(std::string_view requestPath) {
    if (!startsWith(requestPath, kLocalImagePrefix)) return std::nullopt;
    // The prefix's last slash is the path's root.
    std::string path(requestPath.substr(kLocalImagePrefix.size() - 1));
    if (path.size() < 2 || path.find('\0') != std::string::npos) return std::nullopt;
    return path;
}

std::variant<LocalImage, Refusal> readLocalImage(const std::string& path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return notFound(path);
    std::error_code error;
    const fs::path real = fs::canonical(path, error);
    if (error) return notFound(path);

    // The resolved path holds no link; O_NOFOLLOW refuses one put there since.
    FileDescriptor file(::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) {
        return errno == ENOENT ? notFound(path) : forbidden(path, "the file cannot be read");
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return forbidden(path, "the file cannot be read");
    if (!S_ISREG(info.st_mode)) return forbidden(path, "not a regular file");
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxLocalImageBytes) {
        return forbidden(path, "larger than the image size limit");
    }
    auto bytes = readAll(file.get(), static_cast<std::size_t>(info.st_size));
    if (!bytes) return forbidden(path, "the file cannot be read in full");

    std::string extension = real.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    auto type = imageMediaType(*bytes, extension);
    if (!type) return forbidden(path, "not an image file");
    return LocalImage{std::move(*type), std::move(*bytes)};
}

}  // namespace tavrin::images
