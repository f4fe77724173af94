// Keeps every frame of a web view on the program's own pages.
#pragma once

#include <webkit2/webkit2.h>

#include "base/gobject_ptr.h"
#include "embed/navigation_rules.h"

namespace tavrin::embed {

// Holds every navigation of `view` to `guard` until the returned connection is
// dropped, and refuses every request for a new window.
SignalConnection applyNavigationPolicy(WebKitWebView* view, NavigationGuard& guard);

}  // namespace tavrin::embed
