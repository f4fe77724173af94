// A killed save's temporary copies are removed at start; nothing else is.
#include <gtest/gtest.h>

#include "files/leftovers.h"
#include "test_support.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;

// Of the names below, only ".post.md." followed by exactly six letters or digits and older than
// the start time is removed, so the count returned is 2.
TEST(Leftovers, OnlyOurOwnOlderCopiesGo) {
    TempDir dir;
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const std::vector<std::string> ours = {".post.md.a1B2c3", ".post.md.ZZZZZZ"};
    // None of these match: five characters, eight, a dash and an underscore, another file's name,
    // an extra word, and no leading dot.
    const std::vector<std::string> theirs = {"post.md", ".post.md.short", ".post.md.toolong1", ".post.md.ab-cd_",
                                             ".other.md.a1B2c3", ".post.md.backup-a1B2c3", "post.md.a1B2c3"};
    for (const auto& name : ours) writeFile(dir.path() / name, "x");
    for (const auto& name : theirs) writeFile(dir.path() / name, "x");
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::last_write_time(entry.path(), old);
    // Written after the back-dating, so it is newer than started and is kept.
    writeFile(dir.path() / ".post.md.n3wer1", "a save under way in another window");

    // One minute back: the hour-old files fall before it, and the fresh one falls after it.
    const auto started = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    EXPECT_EQ(files::removeLeftovers(dir.path(), files::savePrefixOf(dir.path() / "post.md"), started), ours.size());
    for (const auto& name : ours) EXPECT_FALSE(fs::exists(dir.path() / name)) << name;
    for (const auto& name : theirs) EXPECT_TRUE(fs::exists(dir.path() / name)) << name;
    EXPECT_TRUE(fs::exists(dir.path() / ".post.md.n3wer1"));
}

}  // namespace
}  // namespace tavrin::test
