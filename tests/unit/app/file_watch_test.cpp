// Watching the article's file: what each kind of change elsewhere is reported as,
// and that a change made while the page is busy is kept for its next ask.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include <glib.h>

#include "app/file_watch.h"
#include "test_support.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;

class FileWatch : public testing::Test {
protected:
    TempDir dir;
    fs::path file = dir.path() / "post.md";
    app::FileWatches watches;
    std::optional<std::string> reported;

    void SetUp() override { writeFile(file, "old\n"); }

    void ask(const fs::path& path) {
        reported.reset();
        watches.watch("main", path.string(), [this](std::string happened) { reported = std::move(happened); });
    }
    std::string next() {
        runUntil([this] { return reported.has_value(); });
        return reported.value_or("nothing");
    }
    // Lets what the file system reported so far be dispatched, with nobody waiting on it.
    static void settle() {
        g_usleep(200 * 1000);
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
};

TEST_F(FileWatch, AWriteIsAChange) {
    ask(file);
    writeFile(file, "new\n");
    EXPECT_EQ(next(), "changed");
}

TEST_F(FileWatch, AFileRenamedOverItIsAChange) {
    ask(file);
    writeFile(dir.path() / ".post.md.tmp", "replaced\n");
    fs::rename(dir.path() / ".post.md.tmp", file);
    EXPECT_EQ(next(), "changed");
}

TEST_F(FileWatch, RemovedIsADeletion) {
    ask(file);
    fs::remove(file);
    EXPECT_EQ(next(), "deleted");
}

TEST_F(FileWatch, MovedAwayIsADeletion) {
    ask(file);
    fs::rename(file, dir.path() / "moved.md");
    EXPECT_EQ(next(), "deleted");
}

TEST_F(FileWatch, OtherFilesOfTheFolderAreNotReported) {
    ask(file);
    writeFile(dir.path() / "other.md", "x\n");
    fs::remove(dir.path() / "other.md");
    settle();
    EXPECT_FALSE(reported.has_value());
    writeFile(file, "mine\n");
    EXPECT_EQ(next(), "changed");
}

TEST_F(FileWatch, AChangeBetweenAsksWaitsForTheNextAsk) {
    ask(file);
    writeFile(file, "first\n");
    EXPECT_EQ(next(), "changed");
    // No ask outstanding while this happens.
    reported.reset();
    fs::remove(file);
    settle();
    EXPECT_FALSE(reported.has_value());
    ask(file);
    EXPECT_EQ(next(), "deleted");
}

TEST_F(FileWatch, AnotherFileEndsTheAskWithStopped) {
    std::optional<std::string> first;
    watches.watch("main", file.string(), [&](std::string happened) { first = std::move(happened); });
    writeFile(dir.path() / "other.md", "x\n");
    ask(dir.path() / "other.md");
    EXPECT_EQ(first, "stopped");
}

}  // namespace
}  // namespace tavrin::test
