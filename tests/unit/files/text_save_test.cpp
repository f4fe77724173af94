// Saving the editor's text over a Markdown file: exactly the text, in the file's
// own form, never over a version written elsewhere without being told, and on any
// failure the old file as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "files/text_save.h"
#include "test_support.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;
using files::inForm;
using files::SaveStatus;

// Empty on success, else the reason.
std::string saveText(const fs::path& path, std::string_view text) {
    // Without the third argument no stamp is passed, so the save is not checked against an earlier
    // read. Any status other than Saved that carries no reason becomes "changed", so a refusal
    // never looks like the empty success string.
    const auto result = files::saveText(path, text);
    if (result.status == SaveStatus::Saved) return "";
    return result.reason.empty() ? "changed" : result.reason;
}

// One row of the line-break table. `name` becomes the test's suffix through the instantiation's
// name generator, so it must be a valid test-name fragment.
struct FormCase {
    const char* name;
    std::string before;  // the file's bytes before the save
    std::string text;    // what the editor holds
    std::string after;   // the file's bytes after it
};

// gtest prints a parameter when a case fails. This overload makes it print only the case name
// instead of the raw byte strings.
void PrintTo(const FormCase& c, std::ostream* out) { *out << c.name; }

class SavedForm : public testing::TestWithParam<FormCase> {};

// Each case writes `before`, saves `text` and compares the file byte for byte with `after`. For
// crlf, the old file ends its lines in \r\n, so every \n in the text is written as \r\n. For
// addedLinesTakeTheMajority, the old file has one \n and two \r\n, so the inserted line gets \r\n
// while line a keeps its own \n.
TEST_P(SavedForm, KeepsTheFilesMarkAndLineBreaks) {
    TempDir dir;
    const fs::path file = dir.path() / "post.md";
    writeFile(file, GetParam().before);
    ASSERT_EQ(saveText(file, GetParam().text), "");
    EXPECT_EQ(readFile(file), GetParam().after);
}

// More traces from the table. For tieGoesToTheFirstBreak, one \n and one \r\n tie, and the \n seen
// first wins. For noMarkNotAdded, a leading mark in the text is dropped because the old file had
// none. For markAndCrlf, the mark is put back and \r\n used even though the text has neither. For
// emptyText, the result is zero bytes with no mark. For the lone-\r cases, a \r not followed by \n
// is kept as it is. For crlfTextAlreadyCrlf, an existing \r\n in the text is not doubled.
INSTANTIATE_TEST_SUITE_P(
    Forms, SavedForm,
    testing::Values(
        FormCase{"unix", "old\n", "# Title\n\nbody\n", "# Title\n\nbody\n"},
        FormCase{"crlf", "old\r\nline\r\n", "# Title\n\nbody\n", "# Title\r\n\r\nbody\r\n"},
        FormCase{"crlfTextAlreadyCrlf", "a\r\n", "x\r\ny\n", "x\r\ny\r\n"},
        FormCase{"markKept", "\xEF\xBB\xBFold\n", "new\n", "\xEF\xBB\xBFnew\n"},
        FormCase{"markAndCrlf", "\xEF\xBB\xBF" "a\r\nb", "x\ny", "\xEF\xBB\xBFx\r\ny"},
        FormCase{"noMarkNotAdded", "old", "\xEF\xBB\xBFnew", "new"},
        FormCase{"tieGoesToTheFirstBreak", "a\nb\r\n", "x\ny\n", "x\ny\n"},
        FormCase{"mixedKeepsEachUneditedLine", "a\r\nb\nc\r\nd\r\n", "a\nb\nC\nd\n", "a\r\nb\nC\r\nd\r\n"},
        FormCase{"addedLinesTakeTheMajority", "a\nb\r\nc\r\n", "a\nnew\nb\nc\n", "a\nnew\r\nb\r\nc\r\n"},
        FormCase{"loneCarriageReturnStays", "a\rb\nc\n", "a\rb\nc\nd\n", "a\rb\nc\nd\n"},
        FormCase{"loneCarriageReturnInCrlfFile", "x\r\n", "a\rb\n", "a\rb\r\n"},
        FormCase{"noBreakInOldFile", "one line", "two\nlines\n", "two\nlines\n"},
        FormCase{"emptyText", "old\r\n", "", ""},
        FormCase{"chinese", "旧\r\n", "新的文章\n第二行", "新的文章\r\n第二行"}),
    [](const testing::TestParamInfo<FormCase>& info) { return info.param.name; });

// With no old bytes, \r\n in the text becomes \n. The second call shows the old bytes' mark and
// \r\n being applied to text that had neither.
TEST(TextForm, ANewFileGetsPlainLineBreaks) {
    EXPECT_EQ(inForm("a\r\nb\n", ""), "a\nb\n");
    EXPECT_EQ(inForm("a\nb", "\xEF\xBB\xBF" "x\r\n"), "\xEF\xBB\xBF" "a\r\nb");
}

// The umask belongs to the whole process: a save on a worker thread must not touch it.
TEST(TextSave, LeavesTheUmaskAlone) {
    TempDir dir;
    // umask both sets and returns the previous mask. This fixes the mask at 022 and keeps the
    // caller's mask so it can be restored after the test.
    const mode_t mask = ::umask(022);
    std::atomic<bool> saving = true;
    std::atomic<int> seenOther = 0;
    // Each call sets 022 and returns what was set just before. Any other value means some thread
    // changed the mask between two calls of the watcher.
    std::thread watcher([&] {
        while (saving) {
            const mode_t now = ::umask(022);
            if (now != 022) ++seenOther;
        }
    });
    // Two hundred fresh names give the watcher many chances to overlap a save that creates a file.
    // The results are ignored because only the mask is checked.
    for (int i = 0; i < 200; ++i) {
        std::string name = "n";
        name += std::to_string(i);
        name += ".md";
        files::saveText(dir.path() / name, "x");
    }
    saving = false;
    watcher.join();
    ::umask(mask);
    // Zero sightings means no save changed the process-wide mask during this run. The watcher
    // samples, so a brief change could still fall between its calls.
    EXPECT_EQ(seenOther, 0);
}

// Renaming a new file over the path would give it a new inode, and hard.md would keep the old
// bytes. The test requires the other name to see the new text and the link count to stay 2.
TEST(TextSave, AFileWithSeveralLinksIsWrittenInPlace) {
    TempDir dir;
    const fs::path file = dir.path() / "post.md";
    const fs::path other = dir.path() / "hard.md";
    writeFile(file, "old\n");
    fs::create_hard_link(file, other);
    ASSERT_EQ(saveText(file, "new\n"), "");
    EXPECT_EQ(readFile(other), "new\n");
    EXPECT_EQ(fs::hard_link_count(file), 2u);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
    // Only the two names of the one file may remain. Any copy made to protect the old bytes must
    // be deleted once the save succeeds.
    EXPECT_EQ(entries, 2u) << "the backup copy is removed";
}

TEST(TextSave, KeepsExtendedAttributes) {
    TempDir dir;
    const fs::path file = dir.path() / "post.md";
    writeFile(file, "old\n");
    // Filesystems without user attributes reject setxattr, and the test is skipped rather than
    // failed.
    if (::setxattr(file.c_str(), "user.tavrin", "kept", 4, 0) != 0) GTEST_SKIP() << "no user attributes here";
    ASSERT_EQ(saveText(file, "new\n"), "");
    char value[8] = {};
    // getxattr returns the value's length, 4. The stored value has no terminating NUL, and the
    // zeroed buffer is what lets EXPECT_STREQ compare it.
    EXPECT_EQ(::getxattr(file.c_str(), "user.tavrin", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
}

// What the editor last read: a save over it goes through; over another version it
// is refused with what is there now, and the file stays as the other writer left it.
TEST(TextSave, ReplacesOnlyTheVersionLastRead) {
    TempDir dir;
    const fs::path file = dir.path() / "post.md";
    writeFile(file, "mine\n");
    // The stamp describes the file as it was read. Passing it back tells saveText which version
    // the text was edited from.
    const auto first = files::readRegularFile(file);
    auto saved = files::saveText(file, "second\n", first.stamp);
    ASSERT_EQ(saved.status, SaveStatus::Saved) << saved.reason;
    // The returned stamp describes the bytes now on disk, so it can be handed straight to the next
    // save.
    EXPECT_EQ(saved.stamp.hash, files::readRegularFile(file).stamp.hash);

    // This plays the part of another program writing the file after the editor's last read.
    writeFile(file, "theirs\n");
    auto refused = files::saveText(file, "third\n", saved.stamp);
    // The stamp no longer matches, so nothing is written. The refusal carries the stamp of what is
    // there now, as the next line checks.
    EXPECT_EQ(refused.status, SaveStatus::Changed);
    EXPECT_EQ(readFile(file), "theirs\n");
    EXPECT_EQ(refused.stamp.hash, files::readRegularFile(file).stamp.hash);
    // Expected to be missing, but made meanwhile; and expected, but gone.
    EXPECT_EQ(files::saveText(dir.path() / "new.md", "x", files::FileStamp{}).status, SaveStatus::Saved);
    EXPECT_EQ(files::saveText(dir.path() / "new.md", "y", files::FileStamp{}).status, SaveStatus::Changed);
    fs::remove(file);
    // The stamp says a file should exist, but it was deleted, so the save is refused. The file is
    // not recreated, as the next line checks.
    EXPECT_EQ(files::saveText(file, "again\n", refused.stamp).status, SaveStatus::Changed);
    EXPECT_FALSE(fs::exists(file));
}

TEST(TextSave, FailuresAreSaidInChineseWithTheErrorsName) {
    TempDir dir;
    // The folder "nowhere" does not exist. The reason is a Chinese sentence followed by the errno
    // name in full-width parentheses.
    const auto result = files::saveText(dir.path() / "nowhere" / "post.md", "x");
    EXPECT_EQ(result.status, SaveStatus::Failed);
    EXPECT_EQ(result.reason, "所在的文件夹不存在（ENOENT）");
    // errorReason maps an errno value to the same form of text without any save.
    EXPECT_EQ(files::errorReason(ENOSPC), "磁盘空间不足（ENOSPC）");
}

TEST(TextSave, ANewFileGetsTheTextAndTheUsualPermissions) {
    TempDir dir;
    const fs::path file = dir.path() / "new.md";
    ASSERT_EQ(saveText(file, "hello\n"), "");
    EXPECT_EQ(readFile(file), "hello\n");
    // The current mask can only be read by setting one. It is set to 0 and restored at once. With
    // a mask of 022 the expected bits are 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(fs::status(file).permissions(), static_cast<fs::perms>(0666 & ~mask));
}

TEST(TextSave, KeepsThePermissionBits) {
    TempDir dir;
    const fs::path file = dir.path() / "private.md";
    writeFile(file, "old\n");
    // The 0600 mode must survive the save, even though a newly created file would get the
    // mask-derived bits instead.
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
    // One entry, post.md itself. No temporary or backup file may be left after a successful save.
    EXPECT_EQ(entries, 1u);
}

TEST(TextSave, WritesThroughALinkAndKeepsIt) {
    TempDir dir;
    const fs::path target = dir.path() / "real.md";
    const fs::path link = dir.path() / "link.md";
    writeFile(target, "old\n");
    fs::create_symlink(target, link);
    // The symlink is followed. The link itself must stay a link, and the target receives the text.
    ASSERT_EQ(saveText(link, "new\n"), "");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(target), "new\n");
}

struct RefusedCase {
    const char* name;
    // Cases set to false are skipped when running as root, because root's writes are not stopped
    // by folder modes.
    bool bindsSuperuser;  // folder permissions do not stop root
    // Called with the scratch directory. It builds the situation and returns the path to pass to
    // saveText.
    std::function<fs::path(const fs::path& dir)> prepare;  // returns the path to save to
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RefusedSave : public testing::TestWithParam<RefusedCase> {};

// Each refusal leaves what was at the path as it was, and says why.
TEST_P(RefusedSave, SaysWhyAndChangesNothing) {
    // Only readOnlyFolder is set to false, so only that case is skipped under root.
    if (::geteuid() == 0 && !GetParam().bindsSuperuser) GTEST_SKIP() << "folder permissions do not bind the superuser";
    TempDir dir;
    const fs::path path = GetParam().prepare(dir.path());
    std::error_code error;
    // The error_code overload keeps a missing folder or a relative path from throwing. Such paths
    // count as not existing, and no content is compared for them.
    const bool existed = fs::is_regular_file(path, error);
    const std::string before = existed ? readFile(path) : "";
    const std::string problem = saveText(path, "new text\n");
    EXPECT_NE(problem, "");
    if (existed) {
        EXPECT_EQ(readFile(path), before);
    }
    for (const auto& entry : fs::recursive_directory_iterator(dir.path(), error)) {
        // No file whose name contains ".post.md." may be left anywhere under the scratch directory
        // after a refusal.
        EXPECT_EQ(entry.path().filename().string().find(".post.md."), std::string::npos) << entry.path();
    }
    // Let the scratch directory be removed again.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path(), error)) {
        // Adding owner rwx back undoes the 0555 and 0444 modes, so TempDir can delete everything.
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
}

// The cases are: a read-only file, a file in a read-only folder, a missing folder, a directory at
// the path, and a relative path. Each must give a reason and leave nothing changed.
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
                        // A directory sits where the file should be. saveText must refuse rather
                        // than replace or write into it.
                        fs::create_directories(dir / "post.md");
                        return dir / "post.md";
                    }},
        RefusedCase{"relativePath", true, [](const fs::path&) { return fs::path("post.md"); }}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tavrin::test
