// Saving the editor's text over a Markdown file: exactly the text, in the file's
// own form, and on any failure the old file as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "files/text_save.h"
#include "test_support.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;
using files::formOf;
using files::inForm;
using files::saveText;
using files::TextForm;

struct FormCase {
    const char* name;
    std::string before;  // the file's bytes before the save
    std::string text;    // what the editor holds
    std::string after;   // the file's bytes after it
};

void PrintTo(const FormCase& c, std::ostream* out) { *out << c.name; }

class SavedForm : public testing::TestWithParam<FormCase> {};

TEST_P(SavedForm, KeepsTheFilesMarkAndLineBreaks) {
    TempDir dir;
    const fs::path file = dir.path() / "post.md";
    writeFile(file, GetParam().before);
    ASSERT_EQ(saveText(file, GetParam().text), "");
    EXPECT_EQ(readFile(file), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SavedForm,
    testing::Values(
        FormCase{"unix", "old\n", "# Title\n\nbody\n", "# Title\n\nbody\n"},
        FormCase{"crlf", "old\r\nline\r\n", "# Title\n\nbody\n", "# Title\r\n\r\nbody\r\n"},
        FormCase{"crlfTextAlreadyCrlf", "a\r\n", "x\r\ny\n", "x\r\ny\r\n"},
        FormCase{"markKept", "\xEF\xBB\xBFold\n", "new\n", "\xEF\xBB\xBFnew\n"},
        FormCase{"markAndCrlf", "\xEF\xBB\xBF" "a\r\nb", "x\ny", "\xEF\xBB\xBFx\r\ny"},
        FormCase{"noMarkNotAdded", "old", "\xEF\xBB\xBFnew", "new"},
        FormCase{"firstBreakDecides", "a\nb\r\n", "x\ny\n", "x\ny\n"},
        FormCase{"noBreakInOldFile", "one line", "two\nlines\n", "two\nlines\n"},
        FormCase{"emptyText", "old\r\n", "", ""},
        FormCase{"chinese", "旧\r\n", "新的文章\n第二行", "新的文章\r\n第二行"}),
    [](const testing::TestParamInfo<FormCase>& info) { return info.param.name; });

TEST(TextForm, IsReadFromTheLeadingBytes) {
    EXPECT_TRUE(formOf("\xEF\xBB\xBFx").byteOrderMark);
    EXPECT_FALSE(formOf("\xEF\xBBx").byteOrderMark);
    EXPECT_TRUE(formOf("a\r\n").crlf);
    EXPECT_FALSE(formOf("\na").crlf);
    EXPECT_FALSE(formOf("").crlf);
    EXPECT_EQ(inForm("a\nb", TextForm{true, true}), "\xEF\xBB\xBF" "a\r\nb");
}

TEST(TextSave, ANewFileGetsTheTextAndTheUsualPermissions) {
    TempDir dir;
    const fs::path file = dir.path() / "new.md";
    ASSERT_EQ(saveText(file, "hello\n"), "");
    EXPECT_EQ(readFile(file), "hello\n");
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(fs::status(file).permissions(), static_cast<fs::perms>(0666 & ~mask));
}

TEST(TextSave, KeepsThePermissionBits) {
    TempDir dir;
    const fs::path file = dir.path() / "private.md";
    writeFile(file, "old\n");
    fs::permissions(file, static_cast<fs::perms>(0600));
    ASSERT_EQ(saveText(file, "new\n"), "");
    EXPECT_EQ(fs::status(file).permissions(), static_cast<fs::perms>(0600));
}

TEST(TextSave, LeavesNoTemporaryFileBehind) {
    TempDir dir;
    const fs::path file = dir.path() / "post.md";
    writeFile(file, "old\n");
    ASSERT_EQ(saveText(file, "new\n"), "");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(TextSave, WritesThroughALinkAndKeepsIt) {
    TempDir dir;
    const fs::path target = dir.path() / "real.md";
    const fs::path link = dir.path() / "link.md";
    writeFile(target, "old\n");
    fs::create_symlink(target, link);
    ASSERT_EQ(saveText(link, "new\n"), "");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(target), "new\n");
}

struct RefusedCase {
    const char* name;
    bool bindsSuperuser;  // folder permissions do not stop root
    std::function<fs::path(const fs::path& dir)> prepare;  // returns the path to save to
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RefusedSave : public testing::TestWithParam<RefusedCase> {};

// Each refusal leaves what was at the path as it was, and says why.
TEST_P(RefusedSave, SaysWhyAndChangesNothing) {
    if (::geteuid() == 0 && !GetParam().bindsSuperuser) GTEST_SKIP() << "folder permissions do not bind the superuser";
    TempDir dir;
    const fs::path path = GetParam().prepare(dir.path());
    std::error_code error;
    const bool existed = fs::is_regular_file(path, error);
    const std::string before = existed ? readFile(path) : "";
    const std::string problem = saveText(path, "new text\n");
    EXPECT_NE(problem, "");
    EXPECT_NE(problem.find(path.string()), std::string::npos) << problem;
    if (existed) {
        EXPECT_EQ(readFile(path), before);
    }
    for (const auto& entry : fs::recursive_directory_iterator(dir.path(), error)) {
        EXPECT_EQ(entry.path().filename().string().find(".post.md."), std::string::npos) << entry.path();
    }
    // Let the scratch directory be removed again.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path(), error)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedSave,
    testing::Values(
        RefusedCase{"readOnlyFile", true,
                    [](const fs::path& dir) {
                        writeFile(dir / "post.md", "kept as it was\r\n");
                        fs::permissions(dir / "post.md", static_cast<fs::perms>(0444));
                        return dir / "post.md";
                    }},
        RefusedCase{"readOnlyFolder", false,
                    [](const fs::path& dir) {
                        writeFile(dir / "locked" / "post.md", "kept as it was\n");
                        fs::permissions(dir / "locked", static_cast<fs::perms>(0555));
                        return dir / "locked" / "post.md";
                    }},
        RefusedCase{"missingFolder", true, [](const fs::path& dir) { return dir / "nowhere" / "post.md"; }},
        RefusedCase{"aFolder", true,
                    [](const fs::path& dir) {
                        fs::create_directories(dir / "post.md");
                        return dir / "post.md";
                    }},
        RefusedCase{"relativePath", true, [](const fs::path&) { return fs::path("post.md"); }}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tavrin::test
