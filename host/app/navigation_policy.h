// Keeps every frame of a web view on the program's own pages.
#pragma once

#include <webkit2/webkit2.h>

#include "app/navigation_rules.h"

namespace tavrin::app {

// Blocks navigations elsewhere and every request for a new window.
void applyNavigationPolicy(WebKitWebView* view);

}  // namespace tavrin::app
