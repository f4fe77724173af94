// Writing a Markdown file back from the editor, the way a desktop editor does.
//
// The editor holds text with "\n" line breaks and no byte-order mark. The file on
// disk keeps its own form: if it had a leading UTF-8 byte-order mark, or broke its
// lines with "\r\n", the written text gets them too, so saving never turns a
// Windows file into a Unix one behind the writer's back.
//
// The write goes to a temporary file in the same folder, which then replaces the
// file in one rename: a crash, a full disk or a refused write leaves the old file
// exactly as it was. The new file gets the old one's permission bits; a path that
// is a symbolic link is written through to its target, so the link stays.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tavrin::files {

struct TextForm {
    bool byteOrderMark = false;  // starts with EF BB BF
    bool crlf = false;           // its first line break is "\r\n"
};

// The form of a file's existing bytes.
TextForm formOf(std::string_view bytes);

// `text` (any line breaks, with or without a mark) in the given form.
std::string inForm(std::string_view text, TextForm form);

// Writes `text` to `path` in the form of the file already there (none for a new
// file). Empty on success; otherwise the reason, and the file is untouched.
std::string saveText(const std::filesystem::path& path, std::string_view text);

}  // namespace tavrin::files
