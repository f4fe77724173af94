// Keeps every frame of a web view on the program's own pages.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace tavrin::app {

// True for addresses a frame may navigate to: the program's own origin and the
// blank documents that libraries create for their helper frames.
bool isAllowedNavigation(std::string_view uri);

// True when `uri` belongs to the program's own origin.
bool isAppUri(std::string_view uri);

// Blocks navigations elsewhere and every request for a new window.
void applyNavigationPolicy(WebKitWebView* view);

}  // namespace tavrin::app
