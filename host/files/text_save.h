// Writing a Markdown file back from the editor, the way a desktop editor does.
//
// The editor holds text with "\n" line breaks and no byte-order mark. The file on
// disk keeps its own form: a leading UTF-8 byte-order mark stays, and each line
// keeps its own ending ("\r\n" or "\n") as long as the line itself is unchanged;
// lines that were edited or added take the ending most of the file's lines have. A
// lone "\r" is no line break here and is written back as it stands.
//
// Before anything is written the file is compared with the version the editor last
// read or wrote (its stamp): when someone else changed it meanwhile, nothing is
// written and the caller hears so. The comparison is made again just before the new
// text takes the file's place, to catch a write made during the save itself.
//
// The write goes to a temporary file in the same folder (".NAME.XXXXXX", created
// with the usual permissions of a new file), which then replaces the file in one
// rename, and the folder is synced so that the rename survives a power cut: a
// crash, a full disk or a refused write leaves the old file exactly as it was. The
// new file gets the old one's permission bits, its owner and group where this user
// may give them (else the user's own), and its extended attributes, which carry
// POSIX ACLs and security labels, where the file system takes them. A path that is
// a symbolic link is written through to its target, so the link stays. A file with
// more than one hard link is instead written in place, after a backup copy
// (".NAME.backup-XXXXXX", removed once the write is done), so that every link sees
// the new text; its owner, ACLs and attributes are then untouched.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "files/text_read.h"

namespace tavrin::files {

// `text` (any line breaks, with or without a mark) in the form of a file whose
// bytes were `old` (none for a new file: "\n" line breaks, no mark).
std::string inForm(std::string_view text, std::string_view old);

enum class SaveStatus { Saved, Changed, Failed };

struct SaveResult {
    SaveStatus status = SaveStatus::Failed;
    std::string reason;  // Failed: why, in Chinese, with the error's name where there is one
    FileStamp stamp;     // Saved: of the new file; Changed: of the version found there
};

// Writes `text` to `path` in the form of the file already there. With `expected`,
// only over that version (a missing file is expected as a stamp that does not
// exist); without, over whatever is there. On anything but Saved the file is
// untouched.
SaveResult saveText(const std::filesystem::path& path, std::string_view text,
                    const std::optional<FileStamp>& expected = std::nullopt);

// A system error in words for the writer: "没有写入权限（EACCES）".
std::string errorReason(int error);

}  // namespace tavrin::files
