/*
 * Pure string checks on addresses: whether one lies on the program's origin, and whether a frame
 * may navigate there.
 */
#include "app/navigation_rules.h"

#include "app/app_info.h"

namespace tavrin::app {

bool isAppUri(std::string_view uri) {
    const std::string_view origin = kOrigin;
    if (uri.substr(0, origin.size()) != origin) return false;
    const std::string_view rest = uri.substr(origin.size());
    // "tavrin://localhost.evil/" or "tavrin://localhost:8/" are other origins.
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool isAllowedNavigation(std::string_view uri) {
    if (isAppUri(uri)) return true;
    // Query and fragment are cut first, so "about:blank#x" still counts as a blank document.
    const std::string_view document = uri.substr(0, uri.find_first_of("?#"));
    return document == "about:blank" || document == "about:srcdoc";
}

}  // namespace tavrin::app
