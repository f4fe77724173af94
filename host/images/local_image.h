// Image files on the user's disk that an article shows. The article is untrusted:
// it names the paths, so every request is checked on its own. Only a regular file
// whose content is an image of a known kind is read; symbolic links are followed
// first, so the check applies to the file that is actually read, and what is served
// is exactly the bytes that were checked.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tavrin::images {

// Pages address a local image as this prefix followed by its absolute path
// (percent-encoded), under the program's own origin.
inline constexpr std::string_view kLocalImagePrefix = "/local-image/";

// Larger files are refused rather than read into memory.
inline constexpr std::size_t kMaxLocalImageBytes = 64 * 1024 * 1024;

// The media type of an image file from its first bytes: PNG, JPEG, GIF, BMP and
// WebP by their signatures; SVG only with the extension "svg" (any case) and a
// document whose root element is <svg>. nullopt for anything else.
std::optional<std::string> imageMediaType(std::string_view head, std::string_view extension);

// The absolute file path a decoded request path names ("/local-image/home/a.png"
// names "/home/a.png"); nullopt when the request is not for a local image or the
// path is unusable (relative, empty, holding a NUL).
std::optional<std::string> localImagePath(std::string_view requestPath);

struct LocalImage {
    std::string mediaType;
    std::string bytes;
};

struct Refusal {
    enum class Kind { NotFound, Forbidden };
    Kind kind;
    std::string reason;
};

// Reads the image at `path` (absolute) after resolving its symbolic links: a
// regular file, readable, at most kMaxLocalImageBytes, whose content is an image.
// Anything else is refused with the reason. Blocks on file IO: call it off the UI thread.
std::variant<LocalImage, Refusal> readLocalImage(const std::string& path);

}  // namespace tavrin::images
