// The article's Markdown file through the bridge: which paths may become it, that
// it stays writable across a restart, saving, dropped and recent files.
#include <gtest/gtest.h>

#include "bridge/bridge.h"
#include "test_support.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;

class MarkdownFiles : public testing::Test {
protected:
    TempDir home;
    FakeDesktop desktop;
    fs::path dataDir = home.path() / "data";
    fs::path post = home.path() / "docs" / "post.md";
    void SetUp() override { writeFile(post, "# Old\r\n"); }
};

TEST_F(MarkdownFiles, AnOpenedFileBecomesTheArticlesAndMayBeSaved) {
    bridge::Bridge bridge(desktop, {dataDir, home.path()});
    // Not chosen yet: neither adopted nor written.
    EXPECT_FALSE(callBridge(bridge, "keepArticleSource", Json::array({post.string(), false})).ok);
    EXPECT_FALSE(callBridge(bridge, "saveMarkdownFile", Json::array({post.string(), "x"})).ok);
    EXPECT_EQ(readFile(post), "# Old\r\n");

    desktop.dialogAnswers.push_back(post.string());
    ASSERT_TRUE(callBridge(bridge, "openFileDialog", Json::array({Json::object()})).ok);
    // Chosen to read is not yet chosen to write over.
    EXPECT_FALSE(callBridge(bridge, "saveMarkdownFile", Json::array({post.string(), "x"})).ok);
    Outcome kept = callBridge(bridge, "keepArticleSource", Json::array({post.string(), false}));
    ASSERT_TRUE(kept.ok) << describe(kept);
    EXPECT_EQ(desktop.recent, std::vector<std::string>{post.string()});

    Outcome saved = callBridge(bridge, "saveMarkdownFile", Json::array({post.string(), "# New\n"}));
    ASSERT_TRUE(saved.ok) << describe(saved);
    EXPECT_EQ(readFile(post), "# New\r\n");
}

TEST_F(MarkdownFiles, TheArticlesFileStaysWritableAfterARestart) {
    {
        bridge::Bridge bridge(desktop, {dataDir, home.path()});
        desktop.dialogAnswers.push_back(post.string());
        ASSERT_TRUE(callBridge(bridge, "openFileDialog", Json::array({Json::object()})).ok);
        ASSERT_TRUE(callBridge(bridge, "keepArticleSource", Json::array({post.string(), true})).ok);
    }
    bridge::Bridge again(desktop, {dataDir, home.path()});
    Outcome source = callBridge(again, "loadArticleSource", Json::array());
    ASSERT_TRUE(source.ok) << describe(source);
    EXPECT_EQ(source.value, Json({{"file", post.string()}, {"unsaved", true}}));
    EXPECT_TRUE(callBridge(again, "saveMarkdownFile", Json::array({post.string(), "again\n"})).ok);
    EXPECT_EQ(readFile(post), "again\r\n");
    // Only that one file: another stays out of reach.
    const auto other = (home.path() / "docs" / "other.md").string();
    EXPECT_FALSE(callBridge(again, "keepArticleSource", Json::array({other, false})).ok);
}

TEST_F(MarkdownFiles, AFileNamedOnTheCommandLineCountsAsChosen) {
    bridge::BridgeConfig config{dataDir, home.path()};
    config.launchFile = post.string();
    bridge::Bridge bridge(desktop, config);
    EXPECT_EQ(callBridge(bridge, "launchFile", Json::array()).value, post.string());
    EXPECT_TRUE(callBridge(bridge, "readFileText", Json::array({post.string()})).ok);
    EXPECT_TRUE(callBridge(bridge, "saveMarkdownFile", Json::array({post.string(), "cli\n"})).ok);
}

TEST_F(MarkdownFiles, TheSampleArticleNeverBecomesWritable) {
    writeFile(home.path() / "resources" / "example.md", "# Sample\n");
    bridge::Bridge bridge(desktop, {dataDir, home.path()});
    const auto sample = (home.path() / "resources" / "example.md").string();
    EXPECT_TRUE(callBridge(bridge, "readFileText", Json::array({sample})).ok);
    EXPECT_FALSE(callBridge(bridge, "keepArticleSource", Json::array({sample, false})).ok);
    EXPECT_FALSE(callBridge(bridge, "saveMarkdownFile", Json::array({sample, "x"})).ok);
}

TEST_F(MarkdownFiles, AFailedSaveSaysWhy) {
    bridge::Bridge bridge(desktop, {dataDir, home.path()});
    desktop.dialogAnswers.push_back((home.path() / "nowhere" / "post.md").string());
    ASSERT_TRUE(callBridge(bridge, "saveFileDialog", Json::array({Json::object()})).ok);
    Outcome saved = callBridge(bridge, "saveMarkdownFile", Json::array({(home.path() / "nowhere" / "post.md").string(), "x"}));
    ASSERT_FALSE(saved.ok);
    EXPECT_NE(saved.error.find("nowhere/post.md"), std::string::npos) << saved.error;
    EXPECT_TRUE(desktop.recent.empty());
}

TEST_F(MarkdownFiles, ADroppedFilesPathIsGivenAndReadable) {
    bridge::Bridge bridge(desktop, {dataDir, home.path()});
    bridge.filesDropped({"main"}, {post.string()});
    EXPECT_EQ(callBridge(bridge, "droppedFilePath", Json::array({"post.md"}), "about").value, nullptr);
    EXPECT_EQ(callBridge(bridge, "droppedFilePath", Json::array({"other.md"})).value, nullptr);
    EXPECT_EQ(callBridge(bridge, "droppedFilePath", Json::array({"post.md"})).value, post.string());
    EXPECT_TRUE(callBridge(bridge, "keepArticleSource", Json::array({post.string(), false})).ok);
}

TEST_F(MarkdownFiles, OnlyListedRecentFilesOpenAndAVanishedOneLeavesTheList) {
    bridge::Bridge bridge(desktop, {dataDir, home.path()});
    const auto gone = (home.path() / "gone.md").string();
    EXPECT_FALSE(callBridge(bridge, "openRecentFile", Json::array({post.string()})).ok);
    desktop.recent = {post.string(), gone};
    EXPECT_EQ(callBridge(bridge, "recentFiles", Json::array()).value, Json::array({post.string(), gone}));
    EXPECT_EQ(callBridge(bridge, "openRecentFile", Json::array({post.string()})).value, post.string());
    EXPECT_TRUE(callBridge(bridge, "readFileText", Json::array({post.string()})).ok);
    EXPECT_EQ(callBridge(bridge, "openRecentFile", Json::array({gone})).value, nullptr);
    EXPECT_EQ(desktop.recent, std::vector<std::string>{post.string()});
}

TEST_F(MarkdownFiles, AWatchAnswersWithWhatHappened) {
    bridge::Bridge bridge(desktop, {dataDir, home.path()});
    EXPECT_FALSE(callBridge(bridge, "watchFile", Json::array({post.string()})).ok);
    bridge.filesDropped({"main"}, {post.string()});
    ASSERT_TRUE(callBridge(bridge, "droppedFilePath", Json::array({"post.md"})).ok);
    std::optional<Outcome> answer;
    bridge.call({"main"}, "watchFile", Json::array({post.string()}), [&](Outcome outcome) { answer = outcome; });
    EXPECT_FALSE(answer.has_value());
    ASSERT_TRUE(desktop.watcher);
    desktop.watcher("changed");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->value, "changed");
}

}  // namespace
}  // namespace tavrin::test
