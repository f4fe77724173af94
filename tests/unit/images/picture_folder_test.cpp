// Pictures saved into a folder by the hash of their bytes, never over another file.
#include <gtest/gtest.h>

#include "images/picture_folder.h"
#include "test_support.h"

namespace tavrin::images {
namespace {

using tavrin::test::TempDir;
using tavrin::test::readFile;
using tavrin::test::writeFile;

// A PNG signature followed by text. This is enough for an extension of "png" to be accepted.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "first picture";
// SHA-256 of kPng, first 12 hex digits.
std::string stemOf(const std::string& bytes) { return pictureFileName(bytes, "png").substr(0, 12); }

TEST(PictureFolder, NamedByHashAndWrittenOnce) {
    TempDir dir;
    const auto folder = dir.path() / "assets";
    auto first = placePicture(folder, kPng, "png");
    ASSERT_TRUE(std::holds_alternative<std::string>(first));
    EXPECT_EQ(std::get<std::string>(first), stemOf(kPng) + ".png");
    // Twelve hex digits plus ".png" makes 16 characters.
    EXPECT_EQ(std::get<std::string>(first).size(), 16u);
    EXPECT_EQ(readFile(folder / std::get<std::string>(first)), kPng);
    // The same bytes placed again give the same name. No second file is written, as the entry
    // count of 1 shows.
    auto again = placePicture(folder, kPng, "png");
    EXPECT_EQ(std::get<std::string>(again), std::get<std::string>(first));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST(PictureFolder, ADifferentFileOfTheSameNameIsKept) {
    TempDir dir;
    const auto taken = dir.path() / (stemOf(kPng) + ".png");
    writeFile(taken, "someone else's file");
    auto placed = placePicture(dir.path(), kPng, "png");
    // The occupied name holds other bytes, so "-1" is added before the extension. The other file
    // is left untouched.
    EXPECT_EQ(std::get<std::string>(placed), stemOf(kPng) + "-1.png");
    EXPECT_EQ(readFile(taken), "someone else's file");
    EXPECT_EQ(readFile(dir.path() / (stemOf(kPng) + "-1.png")), kPng);
}

TEST(PictureFolder, MovedPicturesLeaveTheirOldPlace) {
    TempDir dir;
    const auto from = dir.path() / "data" / (stemOf(kPng) + ".png");
    writeFile(from, kPng);
    // The returned name is the file name inside the target folder. The target folder did not exist
    // before the call.
    auto moved = movePicture(from, dir.path() / "post" / "assets");
    EXPECT_EQ(std::get<std::string>(moved), stemOf(kPng) + ".png");
    EXPECT_FALSE(std::filesystem::exists(from));
    EXPECT_EQ(readFile(dir.path() / "post" / "assets" / (stemOf(kPng) + ".png")), kPng);
}

TEST(PictureFolder, RefusesStrangeExtensionsAndFolderNames) {
    TempDir dir;
    // An extension outside the accepted picture types fails.
    EXPECT_TRUE(std::holds_alternative<Failed>(placePicture(dir.path(), kPng, "sh")));
    // A folder name must be a single path component. It may not be empty, "." or "..". Hidden
    // names and non-ASCII names are allowed.
    for (const char* name : {"", ".", "..", "a/b"}) EXPECT_FALSE(isPictureFolderName(name)) << name;
    for (const char* name : {"assets", "图片", ".images"}) EXPECT_TRUE(isPictureFolderName(name)) << name;
}

}  // namespace
}  // namespace tavrin::images
