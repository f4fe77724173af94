// The compiled-in asset table: every page, script, style sheet, icon and library
// file the pages load is there, with the content type its extension names.
#include <gtest/gtest.h>

#include "assets/asset_table.h"

namespace tavrin::assets {
namespace {

// The text types carry a UTF-8 charset; SVG carries none.
constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kJs = "text/javascript; charset=utf-8";
constexpr const char* kCss = "text/css; charset=utf-8";
constexpr const char* kSvg = "image/svg+xml";

struct Expected {
    std::string path;
    std::string contentType;
};

// Fixed entries first, then generated theme sheets, platform icons and highlight styles.
std::vector<Expected> expectedAssets() {
    std::vector<Expected> list{
        {"index.html", kHtml},
        {"main.js", kJs},
        {"utils.js", kJs},
        {"uploader.js", kJs},
        {"markdown_editor.html", kHtml},
        {"markdown_preview.html", kHtml},
        {"right.js", kJs},
        {"css_editor.html", kHtml},
        {"css_preview.html", kHtml},
        {"settings.html", kHtml},
        {"about.html", kHtml},
        {"csstree/handler.js", kJs},
        {"styles.css", kCss},
        {"micromodal/micromodal.css", kCss},
        {"style.css", kCss},
        {"desktop_style.css", kCss},
        {"mac_style.css", kCss},
        {"icon/tavrin.svg", kSvg},
        {"vendor/marked/marked.min.js", kJs},
        {"vendor/marked/marked_hljs.umd.min.js", kJs},
        {"vendor/marked/front-matter+esm.js", kJs},
        {"vendor/marked/js-yaml+esm.js", kJs},
        {"vendor/highlight/highlight.min.js", kJs},
        {"vendor/mathjax/tex-svg-full.min.js", kJs},
        {"vendor/codemirror/lib/codemirror.js", kJs},
        {"vendor/codemirror/lib/codemirror.css", kCss},
        {"vendor/codemirror/modes/markdown/markdown.js", kJs},
        {"vendor/codemirror/modes/xml/xml.js", kJs},
        {"vendor/codemirror/modes/css/css.js", kJs},
        {"codemirror/theme/juejin.min.css", kCss},
        {"vendor/csstree/csstree.js", kJs},
        {"vendor/prettier/standalone.mjs", kJs},
        {"vendor/prettier/postcss.mjs", kJs},
        {"vendor/marked/marked.esm.js", kJs},
        {"vendor/marked/marked-highlight.esm.js", kJs},
        {"vendor/highlight/highlight.esm.js", kJs},
        {"vendor/csstree/csstree.esm.js", kJs},
        {"vendor/html2canvas/html2canvas.min.js", kJs},
        {"vendor/micromodal/micromodal.min.js", kJs},
    };
    // Each name becomes themes/<name>.css.
    for (const char* theme : {"gzh_default", "orangeheart", "rainbow", "lapis", "pie", "maize", "purple", "phycat",
                              "toutiao_default", "zhihu_default", "juejin_default", "medium_default"}) {
        list.push_back({std::string("themes/") + theme + ".css", kCss});
    }
    for (const char* platform : {"gzh", "toutiao", "zhihu", "juejin", "medium"}) {
        // Each platform becomes icon/<platform>.svg.
        list.push_back({std::string("icon/") + platform + ".svg", kSvg});
    }
    // Each name becomes vendor/highlight/styles/<name>.min.css.
    for (const char* style : {"atom-one-dark", "atom-one-light", "dracula", "github-dark", "github", "monokai",
                              "solarized-dark", "solarized-light", "xcode"}) {
        list.push_back({std::string("vendor/highlight/styles/") + style + ".min.css", kCss});
    }
    return list;
}

TEST(AssetTable, EveryAssetThePagesLoadIsPresentWithItsType) {
    for (const auto& [path, contentType] : expectedAssets()) {
        // lookupAsset takes a URL path with a leading slash; the list holds paths without it.
        auto asset = lookupAsset("/" + path);
        if (!asset) {
            // The test reports the failure and continues, so one run lists every missing asset,
            // not just the first.
            ADD_FAILURE() << "missing asset " << path;
            continue;
        }
        EXPECT_EQ(asset->contentType, contentType) << path;
        // An entry with empty bytes fails too, not only an absent one.
        EXPECT_GT(g_bytes_get_size(asset->bytes.get()), 0u) << path;
    }
}

TEST(AssetTable, HighlightStylesCarryTheirCodeBoxBackground) {
    auto asset = lookupAsset("/vendor/highlight/styles/monokai.min.css");
    ASSERT_TRUE(asset);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(asset->bytes.get(), &size));
    // rfind with position 0 can match only at the start, so the style sheet must begin with this
    // pre background rule.
    EXPECT_EQ(std::string(data, size).rfind("pre{background:#272822}", 0), 0u);
}

TEST(AssetTable, RootServesTheMainPage) {
    auto root = lookupAsset("/");
    auto index = lookupAsset("/index.html");
    ASSERT_TRUE(root && index);
    EXPECT_EQ(root->contentType, kHtml);
    // The root path serves the same bytes as /index.html.
    EXPECT_TRUE(g_bytes_equal(root->bytes.get(), index->bytes.get()));
}

TEST(AssetTable, QueryAndFragmentAreIgnored) {
    EXPECT_TRUE(lookupAsset("/themes/lapis.css?v=2"));
    EXPECT_TRUE(lookupAsset("/index.html#top"));
    // The path is percent-decoded before lookup: %2B becomes '+', which matches
    // front-matter+esm.js.
    EXPECT_TRUE(lookupAsset("/vendor/marked/front-matter%2Besm.js"));
}

TEST(AssetTable, UnknownAndClimbingPathsAreNotFound) {
    // These are refused: a path without a leading slash, an empty path, folder paths, ".."
    // segments (even encoded as %2E%2E), and an encoded NUL, including one placed before a known
    // extension.
    for (const char* path : {"/nope.html", "/themes/none.css", "/themes", "/themes/", "", "index.html",
                             "/../index.html", "/themes/../index.html", "/themes/%2E%2E/index.html", "/%00",
                             "/index.html%00.png"}) {
        EXPECT_FALSE(lookupAsset(path)) << path;
    }
}

// The type comes from the last extension only, matched without regard to case, so a.JPEG is JPEG
// and a.js.map is JSON. A dot in a folder name does not count, and a path with no extension gets
// octet-stream.
TEST(AssetTable, ContentTypesByExtension) {
    struct Case {
        const char* path;
        const char* type;
    };
    const Case cases[] = {
        {"a.html", kHtml},
        {"a.js", kJs},
        {"a.mjs", kJs},
        {"a.css", kCss},
        {"a.svg", kSvg},
        {"a.png", "image/png"},
        {"a.jpg", "image/jpeg"},
        {"a.JPEG", "image/jpeg"},
        {"a.gif", "image/gif"},
        {"a.json", "application/json; charset=utf-8"},
        {"a.js.map", "application/json; charset=utf-8"},
        {"a.txt", "text/plain; charset=utf-8"},
        {"a.md", "text/markdown; charset=utf-8"},
        {"a.woff", "font/woff"},
        {"a.woff2", "font/woff2"},
        {"a.ttf", "font/ttf"},
        {"a.ico", "image/x-icon"},
        {"LICENSE", "application/octet-stream"},
        {"dir.v2/file", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(contentTypeFor(path), type) << path;
}

}  // namespace
}  // namespace tavrin::assets
