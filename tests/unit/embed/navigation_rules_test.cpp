// Where the program's frames may go, and which pages count as its own.
#include "embed/navigation_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tavrin::embed::isAllowedNavigation;
using tavrin::embed::isAppUri;

struct Case {
    std::string uri;
    bool own;      // the program's own origin
    bool allowed;  // a frame may navigate there
};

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

namespace {

using tavrin::embed::NavigationCause;
using tavrin::embed::NavigationGuard;

TEST(NavigationGuard, TheWindowPageOnlyWhenTheHostLoadsIt) {
    NavigationGuard guard("index.html");
    EXPECT_FALSE(guard.allow("tavrin://localhost/index.html", NavigationCause::Load));
    guard.expectWindowPage();
    EXPECT_TRUE(guard.allow("tavrin://localhost/index.html", NavigationCause::Load));
    // A second copy (an article's refresh or frame) is refused, however it is named.
    for (const char* again : {"tavrin://localhost/index.html", "tavrin://localhost/", "tavrin://localhost",
                              "tavrin://localhost/index.html?x#y", "tavrin://localhost/?a"}) {
        EXPECT_FALSE(guard.allow(again, NavigationCause::Load)) << again;
    }
    // The frames' own pages and helper frames still load.
    EXPECT_TRUE(guard.allow("tavrin://localhost/markdown_preview.html", NavigationCause::Load));
    EXPECT_TRUE(guard.allow("about:blank", NavigationCause::Load));
    EXPECT_FALSE(guard.allow("https://example.com/", NavigationCause::Load));
    // After a crash the host loads the page again.
    guard.expectWindowPage();
    EXPECT_TRUE(guard.allow("tavrin://localhost/", NavigationCause::Load));
    // A frame may load its own page again; the window's page is still the host's to load.
    EXPECT_TRUE(guard.allow("tavrin://localhost/settings.html", NavigationCause::Reload));
    EXPECT_FALSE(guard.allow("tavrin://localhost/index.html", NavigationCause::Reload));
}

TEST(NavigationGuard, NoLinkFormOrHistoryNavigationAnywhere) {
    NavigationGuard guard("about.html");
    for (NavigationCause cause : {NavigationCause::Link, NavigationCause::Form, NavigationCause::History}) {
        guard.expectWindowPage();
        for (const char* uri : {"about:blank", "tavrin://localhost/about.html", "tavrin://localhost/settings.html",
                                "tavrin://localhost/markdown_preview.html#fn1", "https://example.com/"}) {
            EXPECT_FALSE(guard.allow(uri, cause)) << uri;
        }
    }
    // A refused link leaves the host's own load of the page waiting.
    EXPECT_TRUE(guard.allow("tavrin://localhost/about.html", NavigationCause::Load));
}

}  // namespace
