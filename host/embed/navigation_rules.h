// Which addresses belong to the program and where its frames may go. Kept free
// of GTK and WebKit so that the rules are tested on their own.
#pragma once

#include <string>
#include <string_view>

namespace tavrin::embed {

// True when `uri` belongs to the program's own origin, tavrin://localhost.
bool isAppUri(std::string_view uri);

// True for addresses a frame may navigate to: the program's own origin (except the
// user's image files it serves, which are never opened as documents) and the blank
// documents that libraries create for their helper frames.
bool isAllowedNavigation(std::string_view uri);

// How a navigation came about, as far as the rules care.
enum class NavigationCause {
    Load,     // the host loading a page, a frame's address set by a page, a refresh
    Reload,   // a page loading itself again
    Link,     // a followed link, whatever its target
    Form,     // a form sent or sent again
    History,  // back or forward
};

// The navigations of one window's web view. The engine does not say which frame
// a navigation is for, so the rules go by what only the right frame does:
// - the window's own page (index.html for the main window) is shown only when
//   the host loads it, so no frame (an article's refresh or frame) can load a
//   second copy of the program, and the top frame never loses it to another page
//   the program's pages could name;
// - the program's pages never follow links, send forms or walk the history, so
//   nothing an article holds can navigate any frame, nor the window itself
//   (a link with target=_top); a frame may load its own page again, which needs
//   a script and no article runs one;
// - everything else keeps to isAllowedNavigation.
class NavigationGuard {
public:
    explicit NavigationGuard(std::string windowPage);  // "index.html"

    // Lets the next navigation to the window's page through; called by the host
    // right before it loads the page.
    void expectWindowPage() { windowPageExpected_ = true; }

    bool allow(std::string_view uri, NavigationCause cause);

private:
    bool isWindowPage(std::string_view uri) const;

    std::string windowPage_;
    bool windowPageExpected_ = false;
};

}  // namespace tavrin::embed
