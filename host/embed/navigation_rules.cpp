#include "embed/navigation_rules.h"

#include "base/app_info.h"
#include "images/local_image.h"

#include <string>

#include <utility>

namespace tavrin::embed {

bool isAppUri(std::string_view uri) {
    const std::string_view origin = kOrigin;
    if (uri.substr(0, origin.size()) != origin) return false;
    const std::string_view rest = uri.substr(origin.size());
    // "tavrin://localhost.evil/" or "tavrin://localhost:8/" are other origins.
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path of an address of the program's origin with its %-escapes decoded, as the
// asset server sees it.
std::string decodedAppPath(std::string_view uri) {
    std::string_view path = uri.substr(std::string_view(kOrigin).size());
    path = path.substr(0, path.find_first_of("?#"));
    std::string decoded;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 2 < path.size() && hexValue(path[i + 1]) >= 0 && hexValue(path[i + 2]) >= 0) {
            decoded += static_cast<char>(hexValue(path[i + 1]) * 16 + hexValue(path[i + 2]));
            i += 2;
        } else {
            decoded += path[i];
        }
    }
    return decoded;
}

}  // namespace

bool isAllowedNavigation(std::string_view uri) {
    // Files of the user's disk are shown as images, never opened as documents.
    if (isAppUri(uri)) return decodedAppPath(uri).rfind(images::kLocalImagePrefix, 0) != 0;
    const std::string_view document = uri.substr(0, uri.find_first_of("?#"));
    return document == "about:blank" || document == "about:srcdoc";
}

NavigationGuard::NavigationGuard(std::string windowPage) : windowPage_(std::move(windowPage)) {}

bool NavigationGuard::isWindowPage(std::string_view uri) const {
    if (!isAppUri(uri)) return false;
    std::string_view path = uri.substr(std::string_view(kOrigin).size());
    path = path.substr(0, path.find_first_of("?#"));
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    // The root serves the main window's page too.
    return path == windowPage_ || (path.empty() && windowPage_ == "index.html");
}

bool NavigationGuard::allow(std::string_view uri, NavigationCause cause) {
    if (cause != NavigationCause::Load && cause != NavigationCause::Reload) return false;
    if (isWindowPage(uri)) {
        const bool expected = windowPageExpected_;
        windowPageExpected_ = false;
        return expected;
    }
    return isAllowedNavigation(uri);
}

}  // namespace tavrin::embed
