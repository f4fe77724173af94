// Which addresses belong to the program and where its frames may go. Kept free
// of GTK and WebKit so that the rules are tested on their own.
#pragma once

#include <string_view>

namespace tavrin::app {

// True when `uri` belongs to the program's own origin, tavrin://localhost.
bool isAppUri(std::string_view uri);

// True for addresses a frame may navigate to: the program's own origin (except the
// user's image files it serves, which are never opened as documents) and the blank
// documents that libraries create for their helper frames.
bool isAllowedNavigation(std::string_view uri);

}  // namespace tavrin::app
