// The article's Markdown file through the bridge: which paths may become it, that
// it stays writable across a restart, saving, dropped and recent files.
#include <gtest/gtest.h>

#include "bridge/bridge.h"
#include "test_support.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary home holding docs/post.md and a fake desktop. The desktop's
// queued dialogAnswers are what its dialogs return, and its recent list records the files the
// bridge adopts.
class MarkdownFiles : public testing::Test {
protected:
    TempDir home;
    FakeDesktop desktop;
    // Members are initialised in declaration order, so home already exists when dataDir and post
    // are built from its path.
    fs::path dataDir = home.path() / "data";
    fs::path post = home.path() / "docs" / "post.md";
    // Runs before every test. The CRLF ending lets the saves below show that text sent with \n
    // lands in this file with \r\n.
    void SetUp() override { writeFile(post, "# Old\r\n"); }

    // The writer opens `path` in the open dialog for Markdown files.
    void openInDialog(bridge::Bridge& bridge, const fs::path& path) {
        // The fake dialog answers with the queued path, so it must be pushed before the call.
        desktop.dialogAnswers.push_back(path.string());
        // A fatal assertion in a helper returns only from the helper, so callers go on running,
        // but the failure still marks the test as failed.
        ASSERT_TRUE(callBridge(bridge, "openFileDialog", Json::array({markdownOnly()})).ok);
    }
    static Json markdownOnly() {
        // Only these two extensions are offered. A pick made under another filter, as the
        // stylesheet test shows, never counts as the article's file.
        return {{"filters", Json::array({{{"name", "Markdown"}, {"extensions", Json::array({"md", "markdown"})}}})}};
    }
};

TEST_F(MarkdownFiles, AnOpenedFileBecomesTheArticlesAndMayBeSaved) {
    bridge::Bridge bridge(desktop, {dataDir, home.path()});
    // Not chosen yet: neither adopted nor written.
    EXPECT_FALSE(callBridge(bridge, "keepArticleSource", Json::array({post.string(), false})).ok);
    EXPECT_FALSE(callBridge(bridge, "saveMarkdownFile", Json::array({post.string(), "x"})).ok);
    EXPECT_EQ(readFile(post), "# Old\r\n");

    openInDialog(bridge, post);
    // Chosen to read is not yet chosen to write over.
    EXPECT_FALSE(callBridge(bridge, "saveMarkdownFile", Json::array({post.string(), "x"})).ok);
    // Adopting the picked file is the step that allows writing, and it adds the path to the
    // desktop's recent list.
    Outcome kept = callBridge(bridge, "keepArticleSource", Json::array({post.string(), false}));
    ASSERT_TRUE(kept.ok) << describe(kept);
    EXPECT_EQ(desktop.recent, std::vector<std::string>{post.string()});

    Outcome saved = callBridge(bridge, "saveMarkdownFile", Json::array({post.string(), "# New\n"}));
    ASSERT_TRUE(saved.ok) << describe(saved);
    // The \n sent by the page is written as \r\n, the ending the file already had.
    EXPECT_EQ(readFile(post), "# New\r\n");
}

TEST_F(MarkdownFiles, TheArticlesFileStaysWritableAfterARestart) {
    {
        // The inner block ends this bridge before the second one starts, so the choice can reach
        // the second bridge only through dataDir.
        bridge::Bridge bridge(desktop, {dataDir, home.path()});
        openInDialog(bridge, post);
        ASSERT_TRUE(callBridge(bridge, "keepArticleSource", Json::array({post.string(), true})).ok);
    }
    bridge::Bridge again(desktop, {dataDir, home.path()});
    Outcome source = callBridge(again, "loadArticleSource", Json::array());
    ASSERT_TRUE(source.ok) << describe(source);
    // The true passed to keepArticleSource before the restart comes back as "unsaved".
    EXPECT_EQ(source.value, Json({{"file", post.string()}, {"unsaved", true}}));
    EXPECT_TRUE(callBridge(again, "saveMarkdownFile", Json::array({post.string(), "again\n"})).ok);
    EXPECT_EQ(readFile(post), "again\r\n");
    // Only that one file: another stays out of reach.
    const auto other = (home.path() / "docs" / "other.md").string();
    // Only the adopted path survives the restart; a file in the same folder is still refused.
    EXPECT_FALSE(callBridge(again, "keepArticleSource", Json::array({other, false})).ok);
}

// The launch file is readable and writable with no dialog and no keepArticleSource call.
TEST_F(MarkdownFiles, AFileNamedOnTheCommandLineCountsAsChosen) {
    bridge::BridgeConfig config{dataDir, home.path()};
    config.launchFile = post.string();
    bridge::Bridge bridge(desktop, config);
    // launchFile answers with the configured path unchanged.
    EXPECT_EQ(callBridge(bridge, "launchFile", Json::array()).value, post.string());
    EXPECT_TRUE(callBridge(bridge, "readFileText", Json::array({post.string()})).ok);
    EXPECT_TRUE(callBridge(bridge, "saveMarkdownFile", Json::array({post.string(), "cli\n"})).ok);
}

// The sample may be read, but it is refused both as the article's file and as a save target.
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
    // The save dialog accepts a path whose folder does not exist; only the write fails.
    desktop.dialogAnswers.push_back((home.path() / "nowhere" / "post.md").string());
    ASSERT_TRUE(callBridge(bridge, "saveFileDialog", Json::array({Json::object()})).ok);
    Outcome saved = callBridge(bridge, "saveMarkdownFile", Json::array({(home.path() / "nowhere" / "post.md").string(), "x"}));
    ASSERT_FALSE(saved.ok);
    // The error names the cause and ends with the errno name, ENOENT here.
    EXPECT_EQ(saved.error, "所在的文件夹不存在（ENOENT）");
    // A failed save adds nothing to the recent list.
    EXPECT_TRUE(desktop.recent.empty());
}

TEST_F(MarkdownFiles, ADroppedFilesPathIsGivenAndReadable) {
    bridge::Bridge bridge(desktop, {dataDir, home.path()});
    // The drop is recorded for the window "main" only.
    bridge.filesDropped({"main"}, {post.string()});
    // Asked from another window, "about", the same base name gives null.
    EXPECT_EQ(callBridge(bridge, "droppedFilePath", Json::array({"post.md"}), "about").value, nullptr);
    // A base name that was never dropped gives null too.
    EXPECT_EQ(callBridge(bridge, "droppedFilePath", Json::array({"other.md"})).value, nullptr);
    // The base name is mapped back to the full path, and this lookup lets keepArticleSource adopt
    // the file below.
    EXPECT_EQ(callBridge(bridge, "droppedFilePath", Json::array({"post.md"})).value, post.string());
    EXPECT_TRUE(callBridge(bridge, "keepArticleSource", Json::array({post.string(), false})).ok);
}

TEST_F(MarkdownFiles, OnlyListedRecentFilesOpenAndAVanishedOneLeavesTheList) {
    bridge::Bridge bridge(desktop, {dataDir, home.path()});
    const auto gone = (home.path() / "gone.md").string();
    // A path missing from the desktop's recent list is refused, even though the file exists.
    EXPECT_FALSE(callBridge(bridge, "openRecentFile", Json::array({post.string()})).ok);
    desktop.recent = {post.string(), gone};
    EXPECT_EQ(callBridge(bridge, "recentFiles", Json::array()).value, Json::array({post.string(), gone}));
    // Opening a listed file that exists returns its path and makes it readable.
    EXPECT_EQ(callBridge(bridge, "openRecentFile", Json::array({post.string()})).value, post.string());
    EXPECT_TRUE(callBridge(bridge, "readFileText", Json::array({post.string()})).ok);
    // A listed file that no longer exists gives null and is taken out of desktop.recent, leaving
    // only post.
    EXPECT_EQ(callBridge(bridge, "openRecentFile", Json::array({gone})).value, nullptr);
    EXPECT_EQ(desktop.recent, std::vector<std::string>{post.string()});
}

TEST_F(MarkdownFiles, AWatchAnswersWithWhatHappened) {
    bridge::Bridge bridge(desktop, {dataDir, home.path()});
    // Watching is refused until the path has been chosen, here by a drop.
    EXPECT_FALSE(callBridge(bridge, "watchFile", Json::array({post.string()})).ok);
    bridge.filesDropped({"main"}, {post.string()});
    ASSERT_TRUE(callBridge(bridge, "droppedFilePath", Json::array({"post.md"})).ok);
    std::optional<Outcome> answer;
    // Unlike callBridge, call hands the outcome to a callback, which fires only once the watcher
    // reports.
    bridge.call({"main"}, "watchFile", Json::array({post.string()}), [&](Outcome outcome) { answer = outcome; });
    EXPECT_FALSE(answer.has_value());
    // The fake desktop holds the watcher callback that the bridge installed.
    ASSERT_TRUE(desktop.watcher);
    // Firing the watcher with "changed" answers the pending call with that same string.
    desktop.watcher("changed");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->value, "changed");
}

// A file read for another purpose (a style sheet, a picture) never becomes the
// article's file, and so never writable.
TEST_F(MarkdownFiles, AFileReadForAnotherPurposeIsNotMadeWritable) {
    bridge::Bridge bridge(desktop, {dataDir, home.path()});
    desktop.dialogAnswers.push_back(post.string());
    const Json styles = {{"filters", Json::array({{{"name", "Stylesheet"}, {"extensions", Json::array({"css"})}}})}};
    ASSERT_TRUE(callBridge(bridge, "openFileDialog", Json::array({styles})).ok);
    // Reading is allowed after this pick, but adopting and saving are not, and the file keeps its
    // old text.
    EXPECT_TRUE(callBridge(bridge, "readFileText", Json::array({post.string()})).ok);
    EXPECT_FALSE(callBridge(bridge, "keepArticleSource", Json::array({post.string(), false})).ok);
    EXPECT_FALSE(callBridge(bridge, "saveMarkdownFile", Json::array({post.string(), "x"})).ok);
    EXPECT_EQ(readFile(post), "# Old\r\n");
}

TEST_F(MarkdownFiles, AnArticleFileIsReadWithItsStampAndBounds) {
    bridge::Bridge bridge(desktop, {dataDir, home.path()});
    const auto zero = home.path() / "docs" / "zero.md";
    const auto gbk = home.path() / "docs" / "gbk.md";
    const auto fresh = home.path() / "docs" / "new.md";
    fs::create_symlink("/dev/zero", zero);
    writeFile(gbk, "\xD6\xD0\xCE\xC4\n");
    // All four are picked under the Markdown filter so that each may be read; new.md does not
    // exist yet.
    for (const auto& path : {post, zero, gbk, fresh}) openInDialog(bridge, path);

    Outcome read = callBridge(bridge, "readMarkdownFile", Json::array({post.string()}));
    ASSERT_TRUE(read.ok) << describe(read);
    EXPECT_EQ(read.value["text"], "# Old\r\n");
    // "# Old\r\n" is seven bytes: #, space, O, l, d, \r, \n.
    EXPECT_EQ(read.value["stamp"]["size"], 7);
    Outcome device = callBridge(bridge, "readMarkdownFile", Json::array({zero.string()}));
    EXPECT_FALSE(device.ok);
    // A link to a device is refused with an error instead of being read.
    EXPECT_NE(device.error.find("不是普通文件"), std::string::npos) << device.error;
    Outcome other = callBridge(bridge, "readMarkdownFile", Json::array({gbk.string()}));
    ASSERT_TRUE(other.ok);
    // These bytes are not taken as text. The read still succeeds, but text is null and notText is
    // true.
    EXPECT_TRUE(other.value["text"].is_null());
    EXPECT_EQ(other.value["notText"], true);
    Outcome missing = callBridge(bridge, "readMarkdownFile", Json::array({fresh.string()}));
    ASSERT_TRUE(missing.ok);
    EXPECT_EQ(missing.value["missing"], true);
    // A missing file is not an error; its stamp carries only exists:false.
    EXPECT_EQ(missing.value["stamp"], Json({{"exists", false}}));
}

// The save compares the file with the version the page read, and tells, not writes,
// when another program changed it.
TEST_F(MarkdownFiles, ASaveOverAVersionWrittenElsewhereIsHeldBack) {
    bridge::Bridge bridge(desktop, {dataDir, home.path()});
    openInDialog(bridge, post);
    ASSERT_TRUE(callBridge(bridge, "keepArticleSource", Json::array({post.string(), false})).ok);
    // The stamp from a read is what the page hands back with its save.
    const Json stamp = callBridge(bridge, "readMarkdownFile", Json::array({post.string()})).value["stamp"];
    Outcome saved = callBridge(bridge, "saveMarkdownFile", Json::array({post.string(), "mine\n", stamp}));
    ASSERT_TRUE(saved.ok) << describe(saved);
    // The value also carries a new stamp, which the next save uses.
    EXPECT_EQ(saved.value["saved"], true);
    // Another program writes the file, so the stamp from the last save no longer matches it.
    writeFile(post, "theirs\n");
    Outcome held = callBridge(bridge, "saveMarkdownFile", Json::array({post.string(), "mine again\n", saved.value["stamp"]}));
    ASSERT_TRUE(held.ok) << describe(held);
    // The call still succeeds, but it reports changed and leaves the other program's text in
    // place.
    EXPECT_EQ(held.value["changed"], true);
    EXPECT_EQ(readFile(post), "theirs\n");
    // A string in place of a stamp is refused.
    EXPECT_FALSE(callBridge(bridge, "saveMarkdownFile", Json::array({post.string(), "x", "not a stamp"})).ok);
}

// Each file's unsaved text is its own: two windows (two bridges on one data folder)
// working on two files never see each other's.
TEST_F(MarkdownFiles, UnsavedTextIsKeptPerFile) {
    const auto other = home.path() / "docs" / "other.md";
    writeFile(other, "other\n");
    bridge::Bridge first(desktop, {dataDir, home.path()});
    bridge::Bridge second(desktop, {dataDir, home.path()});
    openInDialog(first, post);
    openInDialog(second, other);
    // One stamp, read from post.md, is passed for both files; on reload only the text and the
    // stamp are checked.
    const Json stamp = callBridge(first, "readMarkdownFile", Json::array({post.string()})).value["stamp"];
    ASSERT_TRUE(callBridge(first, "keepRecovery", Json::array({post.string(), "A's text", stamp, 1})).ok);
    // Each bridge keeps recovery text only for a file it opened itself.
    ASSERT_TRUE(callBridge(second, "keepRecovery", Json::array({other.string(), "B's text", stamp, 2})).ok);
    // Not opened by the writer: neither kept nor read.
    EXPECT_FALSE(callBridge(first, "keepRecovery", Json::array({other.string(), "x", stamp, 3})).ok);
    // The same rule holds for loading.
    EXPECT_FALSE(callBridge(first, "loadRecovery", Json::array({other.string()})).ok);

    // A third bridge on the same dataDir finds both texts, but each one only after opening its
    // file.
    bridge::Bridge again(desktop, {dataDir, home.path()});
    openInDialog(again, post);
    Outcome kept = callBridge(again, "loadRecovery", Json::array({post.string()}));
    ASSERT_TRUE(kept.ok) << describe(kept);
    EXPECT_EQ(kept.value["text"], "A's text");
    // The stamp comes back exactly as it was given.
    EXPECT_EQ(kept.value["stamp"], stamp);
    ASSERT_TRUE(callBridge(again, "dropRecovery", Json::array({post.string()})).ok);
    // After dropRecovery the load still succeeds, but with null.
    EXPECT_TRUE(callBridge(again, "loadRecovery", Json::array({post.string()})).value.is_null());
    openInDialog(again, other);
    // The second bridge's text was kept apart from the first's.
    EXPECT_EQ(callBridge(again, "loadRecovery", Json::array({other.string()})).value["text"], "B's text");
}

// Copies of a killed write: removed at start, in the data folder and beside an
// article file when it is opened.
TEST_F(MarkdownFiles, LeftoversOfAKilledSaveAreRemoved) {
    // One hour back, so these files count as older than the bridge's start.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // One leftover sits in dataDir, one beside post.md and one in dataDir/recovery; each is its
    // file's name plus a six-character suffix.
    const std::vector<fs::path> leftovers = {dataDir / "lastArticle.md.Ab12Cd", home.path() / "docs" / ".post.md.Xy34Zw",
                                             dataDir / "recovery" / "0123456789abcdef0123456789abcdef.json.Qq11Rr"};
    for (const auto& path : leftovers) {
        writeFile(path, "half");
        fs::last_write_time(path, old);
    }
    // Starting the bridge clears the two leftovers under dataDir.
    bridge::Bridge bridge(desktop, {dataDir, home.path()});
    EXPECT_FALSE(fs::exists(leftovers[0]));
    EXPECT_FALSE(fs::exists(leftovers[2]));
    EXPECT_TRUE(fs::exists(leftovers[1])) << "not before the file is opened";
    openInDialog(bridge, post);
    // Reading post.md is the step that removes the copy beside it.
    ASSERT_TRUE(callBridge(bridge, "readMarkdownFile", Json::array({post.string()})).ok);
    EXPECT_FALSE(fs::exists(leftovers[1]));
    // The article itself is left in place.
    EXPECT_TRUE(fs::exists(post));
}

TEST_F(MarkdownFiles, ANameThatIsNotUtf8IsSaidSo) {
    bridge::Bridge bridge(desktop, {dataDir, home.path()});
    // The name's bytes are not valid UTF-8.
    desktop.dialogAnswers.push_back((home.path() / "docs" / "\xD6\xD0.md").string());
    Outcome chosen = callBridge(bridge, "openFileDialog", Json::array({markdownOnly()}));
    // The pick is refused at the dialog itself.
    ASSERT_FALSE(chosen.ok);
    EXPECT_NE(chosen.error.find("文件名不是有效的 UTF-8"), std::string::npos) << chosen.error;
}

}  // namespace
}  // namespace tavrin::test
