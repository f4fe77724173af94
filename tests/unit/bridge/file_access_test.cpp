// Which paths a page may read and write.
#include <gtest/gtest.h>

#include "bridge/file_access.h"
#include "test_support.h"

namespace tavrin::test {
namespace {

using bridge::FileAccess;
namespace fs = std::filesystem;

// SetUp places an example resource, a file outside the resource directory, and a symlink inside
// resources/ that points to that outside file.
class FileAccessRules : public testing::Test {
protected:
    TempDir root;
    fs::path resources = root.path() / "app";
    fs::path outside = root.path() / "home";
    void SetUp() override {
        writeFile(resources / "resources" / "example.md", "# Example\n");
        writeFile(outside / "notes.md", "secret notes\n");
        fs::create_symlink(outside / "notes.md", resources / "resources" / "link.md");
    }
};

// checkRead gives nullopt when reading is allowed and an error text otherwise. Only granted paths
// and files under resources/resources pass. Other absolute, relative and empty paths are refused.
TEST_F(FileAccessRules, OnlyChosenPathsAndTheResourceDirectoryAreReadable) {
    FileAccess access(resources);
    std::string notes = (outside / "notes.md").string();
    EXPECT_EQ(access.checkRead(notes), "access denied: " + notes + " was not chosen in a file dialog");
    access.grantRead(notes);
    EXPECT_EQ(access.checkRead(notes), std::nullopt);

    EXPECT_EQ(access.checkRead((resources / "resources" / "example.md").string()), std::nullopt);
    EXPECT_NE(access.checkRead("/etc/passwd"), std::nullopt);
    EXPECT_NE(access.checkRead("relative/path.md"), std::nullopt);
    EXPECT_NE(access.checkRead(""), std::nullopt);
}

// A ".." path that ends outside is simply ungranted. The symlink is followed and gets its own
// "leads outside" message.
TEST_F(FileAccessRules, NoWayOutOfTheResourceDirectory) {
    FileAccess access(resources);
    std::string climbing = (resources / "resources" / ".." / ".." / "home" / "notes.md").string();
    EXPECT_EQ(access.checkRead(climbing), "access denied: " + climbing + " was not chosen in a file dialog");
    std::string link = (resources / "resources" / "link.md").string();
    EXPECT_EQ(access.checkRead(link), "access denied: " + link + " leads outside the resource directory");
    // Files beside the executable but outside its resources/ folder are not shipped resources.
    writeFile(resources / "data.db", "x");
    // Only the resources/ subfolder counts. A file directly in the resource directory is refused.
    EXPECT_NE(access.checkRead((resources / "data.db").string()), std::nullopt);
    // A sibling whose name merely starts like the resource directory is outside it.
    writeFile(root.path() / "app-other" / "x.md", "x");
    // The containment check compares whole path components, so "app-other" does not count as being
    // inside "app".
    EXPECT_NE(access.checkRead((root.path() / "app-other" / "x.md").string()), std::nullopt);
}

// A read grant gives no write access, and resource files are never writable. A write grant also
// allows reading.
TEST_F(FileAccessRules, OnlyPathsChosenInASaveDialogAreWritable) {
    FileAccess access(resources);
    std::string opened = (outside / "notes.md").string();
    std::string saved = (outside / "article.jpeg").string();
    access.grantRead(opened);
    EXPECT_EQ(access.checkWrite(opened), "access denied: " + opened + " was not chosen in a save dialog");
    EXPECT_NE(access.checkWrite((resources / "resources" / "example.md").string()), std::nullopt);
    access.grantWrite(saved);
    EXPECT_EQ(access.checkWrite(saved), std::nullopt);
    EXPECT_EQ(access.checkRead(saved), std::nullopt);
    // The same file named another way is the same grant.
    EXPECT_EQ(access.checkWrite((outside / "." / "x" / ".." / "article.jpeg").string()), std::nullopt);
}

// resourcePath returns the canonical resource directory joined with the relative path. Escapes,
// absolute paths and the empty path give nullopt.
TEST_F(FileAccessRules, ResourcePathsStayInsideTheResourceDirectory) {
    FileAccess access(resources);
    EXPECT_EQ(access.resourcePath("resources/example.md"), fs::canonical(resources) / "resources" / "example.md");
    EXPECT_EQ(access.resourcePath("../home/notes.md"), std::nullopt);
    EXPECT_EQ(access.resourcePath("resources/../../x"), std::nullopt);
    EXPECT_EQ(access.resourcePath("/etc/passwd"), std::nullopt);
    EXPECT_EQ(access.resourcePath(""), std::nullopt);
}

}  // namespace
}  // namespace tavrin::test
