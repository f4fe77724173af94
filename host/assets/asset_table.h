// The pages' files, compiled into the program as a GResource bundle under
// /com/korvix/Tavrin/web, looked up by the path of a tavrin://localhost/ request.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/glib_handles.h"

namespace tavrin::assets {

inline constexpr std::string_view kResourcePrefix = "/com/korvix/Tavrin/web";

struct Asset {
    GBytesPtr bytes;
    std::string contentType;
};

// The asset path a request path names: "/" is "/index.html"; query and fragment
// are dropped; percent escapes are decoded. nullopt for paths that try to climb
// out with "..", or that are not absolute.
std::optional<std::string> assetPath(std::string_view requestPath);

// The content type its file extension names ("text/css; charset=utf-8");
// "application/octet-stream" for an unknown extension.
std::string contentTypeFor(std::string_view path);

// The asset and its content type, or nullopt when no such asset exists.
std::optional<Asset> lookupAsset(std::string_view requestPath);

}  // namespace tavrin::assets
