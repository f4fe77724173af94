// Reading a file to be opened as an article: only a regular file, and only up to a
// bound, whatever lies behind the name.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "files/text_read.h"
#include "test_support.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;
using files::readRegularFile;
using files::ReadStatus;

// "# Title\n" is eight bytes. The stamp holds the size, sha256Of of the bytes and a nonzero
// modification time in nanoseconds.
TEST(TextRead, ARegularFileIsReadWithItsStamp) {
    TempDir dir;
    writeFile(dir.path() / "post.md", "# Title\n");
    const auto read = readRegularFile(dir.path() / "post.md");
    ASSERT_EQ(read.status, ReadStatus::Read);
    EXPECT_EQ(read.bytes, "# Title\n");
    EXPECT_TRUE(read.stamp.exists);
    EXPECT_EQ(read.stamp.size, 8u);
    EXPECT_EQ(read.stamp.hash, files::sha256Of("# Title\n"));
    EXPECT_GT(read.stamp.modifiedNs, 0);
}

// A device behind a link would be read without end, a FIFO would wait for a writer.
TEST(TextRead, WhatIsNoRegularFileIsRefusedAtOnce) {
    TempDir dir;
    fs::create_symlink("/dev/zero", dir.path() / "zero.md");
    EXPECT_EQ(readRegularFile(dir.path() / "zero.md").status, ReadStatus::NotRegular);
    // mkfifo returns 0 when the FIFO is made; nothing ever writes to it.
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.md").c_str(), 0600), 0);
    EXPECT_EQ(readRegularFile(dir.path() / "pipe.md").status, ReadStatus::NotRegular);
    // A directory named like a Markdown file is refused as well.
    fs::create_directories(dir.path() / "folder.md");
    EXPECT_EQ(readRegularFile(dir.path() / "folder.md").status, ReadStatus::NotRegular);
}

TEST(TextRead, AFileOverTheBoundIsRefused) {
    TempDir dir;
    writeFile(dir.path() / "large.md", std::string(101, 'x'));
    // The bound is inclusive: 101 bytes fail a bound of 100 and pass a bound of 101.
    EXPECT_EQ(readRegularFile(dir.path() / "large.md", 100).status, ReadStatus::TooLarge);
    EXPECT_EQ(readRegularFile(dir.path() / "large.md", 101).status, ReadStatus::Read);
}

TEST(TextRead, AMissingFileIsSaidSo) {
    TempDir dir;
    // A missing file has its own status instead of an error, and its stamp says it does not exist.
    EXPECT_EQ(readRegularFile(dir.path() / "new.md").status, ReadStatus::Missing);
    EXPECT_FALSE(readRegularFile(dir.path() / "new.md").stamp.exists);
}

TEST(TextRead, TheSameBytesAreTheSameVersion) {
    TempDir dir;
    writeFile(dir.path() / "a.md", "same");
    writeFile(dir.path() / "b.md", "same");
    writeFile(dir.path() / "c.md", "else");
    const auto a = readRegularFile(dir.path() / "a.md").stamp;
    // Two files with different names but the same bytes count as the same version.
    EXPECT_TRUE(files::sameVersion(a, readRegularFile(dir.path() / "b.md").stamp));
    EXPECT_FALSE(files::sameVersion(a, readRegularFile(dir.path() / "c.md").stamp));
    // A default stamp, which does not exist, differs from any existing file's stamp, while two
    // default stamps match.
    EXPECT_FALSE(files::sameVersion(a, files::FileStamp{}));
    EXPECT_TRUE(files::sameVersion(files::FileStamp{}, files::FileStamp{}));
}

}  // namespace
}  // namespace tavrin::test
