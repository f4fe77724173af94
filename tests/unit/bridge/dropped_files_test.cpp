// Where a file dropped on a window lies, as the page may ask after the drop.
#include <gtest/gtest.h>

#include "bridge/bridge.h"
#include "bridge/dropped_files.h"
#include "test_support.h"

namespace tavrin::test {
namespace {

using bridge::DroppedFiles;

TEST(DroppedFiles, TheLatestDropOnTheWindowNamesTheFolder) {
    DroppedFiles drops;
    EXPECT_EQ(drops.folderOf("main", "a.md"), std::nullopt);
    drops.remember("main", {"/home/w/notes/a.md", "/home/w/other/a.md", "/home/w/./b/../c.md", "relative/d.md"});
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"a.md", "/home/w/notes"},  // the first of two with that name
        {"c.md", "/home/w"},
        {"d.md", std::nullopt},
        {"notes", std::nullopt},
        {"", std::nullopt},
        {"A.md", std::nullopt},
    };
    for (const auto& [name, folder] : cases) EXPECT_EQ(drops.folderOf("main", name), folder) << name;
    EXPECT_EQ(drops.folderOf("about", "a.md"), std::nullopt);

    // A drop of something else (text, a web link) forgets the files before it.
    drops.remember("main", {});
    EXPECT_EQ(drops.folderOf("main", "a.md"), std::nullopt);
}

TEST(DroppedFiles, PagesAskThroughTheBridge) {
    TempDir home;
    FakeDesktop desktop;
    bridge::Bridge bridge{desktop, {home.path() / "data", home.path() / "app"}};
    bridge.filesDropped({"main"}, {"/srv/articles/post.md"});
    EXPECT_EQ(callBridge(bridge, "droppedFileFolder", Json::array({"post.md"})).value, "/srv/articles");
    EXPECT_TRUE(callBridge(bridge, "droppedFileFolder", Json::array({"other.md"})).value.is_null());
    EXPECT_TRUE(callBridge(bridge, "droppedFileFolder", Json::array({"post.md"}), "about").value.is_null());
    EXPECT_EQ(callBridge(bridge, "droppedFileFolder", Json::array({5})).error,
              "invalid args `name` for droppedFileFolder: invalid type: integer `5`, expected a string");
}

}  // namespace
}  // namespace tavrin::test
