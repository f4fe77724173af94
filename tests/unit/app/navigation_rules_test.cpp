// Where the program's frames may go, and which pages count as its own.
#include "app/navigation_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tavrin::app::isAllowedNavigation;
using tavrin::app::isAppUri;

// Each URI is checked against both predicates.
struct Case {
    std::string uri;
    bool own;      // the program's own origin
    bool allowed;  // a frame may navigate there
};

// Own means exactly the tavrin scheme with host localhost and no port; the path, query and
// fragment are free. Own local-image paths, even percent-encoded or empty after the prefix, may
// not be navigated to, while local-images.html may. about:blank and about:srcdoc are allowed, with
// or without a fragment. Every other scheme, host, a single-slash form and the empty string are
// neither own nor allowed.
const std::vector<Case> kCases = {
    {"tavrin://localhost/index.html", true, true},
    {"tavrin://localhost/", true, true},
    {"tavrin://localhost", true, true},
    {"tavrin://localhost/markdown_preview.html?x=1#top", true, true},
    {"tavrin://localhost?x", true, true},
    {"tavrin://localhost/local-image/home/u/a.svg", true, false},
    {"tavrin://localhost/local%2Dimage/home/u/a.svg", true, false},
    {"tavrin://localhost/local-image/", true, false},
    {"tavrin://localhost/local-images.html", true, true},
    {"tavrin://localhost.evil.com/index.html", false, false},
    {"tavrin://localhost:8080/index.html", false, false},
    {"tavrin://localhostx/", false, false},
    {"tavrin://other/index.html", false, false},
    {"tavrin:/localhost/index.html", false, false},
    {"about:blank", false, true},
    {"about:srcdoc", false, true},
    {"about:blank#frame", false, true},
    {"about:blankx", false, false},
    {"about:config", false, false},
    {"http://example.com/", false, false},
    {"https://localhost/", false, false},
    {"javascript:alert(1)", false, false},
    {"file:///etc/passwd", false, false},
    {"data:text/html,<script>alert(1)</script>", false, false},
    {"blob:tavrin://localhost/1234", false, false},
    {"", false, false},
};

TEST(NavigationRules, OwnOriginAndAllowedFrames) {
    for (const auto& c : kCases) {
        EXPECT_EQ(isAppUri(c.uri), c.own) << c.uri;
        EXPECT_EQ(isAllowedNavigation(c.uri), c.allowed) << c.uri;
    }
}

}  // namespace
