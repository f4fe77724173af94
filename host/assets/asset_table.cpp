/*
 * Maps a request path on the program's origin to a file in the compiled-in GResource bundle and
 * names its content type. assetPath cuts query and fragment, decodes percent escapes, and rejects
 * relative paths, ".." segments and backslashes. lookupAsset puts the bundle root before the
 * result and loads the bytes. contentTypeFor picks a type from the extension table, falling back
 * to a generic binary type.
 */
#include "assets/asset_table.h"

#include <array>
#include <utility>

#include <gio/gio.h>

namespace tavrin::assets {
namespace {

struct TypeByExtension {
    std::string_view extension;
    std::string_view contentType;
};

constexpr std::array kTypes{
    TypeByExtension{"html", "text/html; charset=utf-8"},
    TypeByExtension{"js", "text/javascript; charset=utf-8"},
    TypeByExtension{"mjs", "text/javascript; charset=utf-8"},
    TypeByExtension{"css", "text/css; charset=utf-8"},
    TypeByExtension{"svg", "image/svg+xml"},
    TypeByExtension{"png", "image/png"},
    TypeByExtension{"jpg", "image/jpeg"},
    TypeByExtension{"jpeg", "image/jpeg"},
    TypeByExtension{"gif", "image/gif"},
    TypeByExtension{"ico", "image/x-icon"},
    TypeByExtension{"json", "application/json; charset=utf-8"},
    TypeByExtension{"map", "application/json; charset=utf-8"},
    TypeByExtension{"txt", "text/plain; charset=utf-8"},
    TypeByExtension{"md", "text/markdown; charset=utf-8"},
    TypeByExtension{"woff", "font/woff"},
    TypeByExtension{"woff2", "font/woff2"},
    TypeByExtension{"ttf", "font/ttf"},
};

// Checks each slash-separated segment. Example: "/a/../b" yields "", "a", "..", so it climbs;
// "/a..b/" does not.
bool climbs(std::string_view path) {
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        if (segment == "..") return true;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return false;
}

}  // namespace

std::optional<std::string> assetPath(std::string_view requestPath) {
    std::string_view path = requestPath.substr(0, requestPath.find_first_of("?#"));
    if (path.empty() || path.front() != '/') return std::nullopt;
    // Decoding comes before the ".." check, so "/%2E%2E/x" is caught as well.
    GCharPtr decoded(g_uri_unescape_segment(path.data(), path.data() + path.size(), nullptr));
    if (!decoded) return std::nullopt;  // a bad escape, or an escaped NUL
    std::string result = decoded.get();
    if (climbs(result) || result.find('\\') != std::string::npos) return std::nullopt;
    // Only the bare root maps to index.html; "/docs/" stays as it is.
    if (result == "/") result = "/index.html";
    return result;
}

std::string contentTypeFor(std::string_view path) {
    auto slash = path.rfind('/');
    // Only the last segment is searched for a dot, so "/v1.2/readme" has no extension.
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        // The length is passed because `name` is a view, not a terminated string. Lowercasing lets
        // "LOGO.PNG" get image/png.
        GCharPtr extension(g_ascii_strdown(name.data() + dot + 1, static_cast<gssize>(name.size() - dot - 1)));
        for (const auto& type : kTypes) {
            if (type.extension == extension.get()) return std::string(type.contentType);
        }
    }
    return "application/octet-stream";
}

std::optional<Asset> lookupAsset(std::string_view requestPath) {
    auto path = assetPath(requestPath);
    if (!path) return std::nullopt;
    std::string resource = std::string(kResourcePrefix) + *path;
    GBytesPtr bytes(g_resources_lookup_data(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
    // A failed lookup, such as a missing file, becomes nullopt; no error is requested.
    if (!bytes) return std::nullopt;
    return Asset{std::move(bytes), contentTypeFor(*path)};
}

}  // namespace tavrin::assets
