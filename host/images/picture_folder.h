// Pictures kept as files: beside the article in a folder of its own ("assets/"),
// or, for an article without a file yet, in the program's data folder. A picture's
// file is named by the first 12 hex digits of the SHA-256 of its bytes and its
// extension, so the same picture pasted twice is one file. A different file that
// already has the name is never overwritten: the picture takes "-1", "-2", … after it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tavrin::images {

// The extensions a picture may be saved with (lower case, no dot).
bool isPictureExtension(std::string_view extension);
// A folder name the writer may set: one path component, not "." or "..", no NUL,
// at most 100 bytes.
bool isPictureFolderName(std::string_view name);

// "<12 hex>.<extension>"
std::string pictureFileName(std::string_view bytes, std::string_view extension);

// Writes `bytes` into `folder` (made when missing) under its picture name, or finds
// the same bytes already there. Gives the file name used. Blocks on file IO.
Result<std::string> placePicture(const std::filesystem::path& folder, std::string_view bytes,
                                 std::string_view extension);

// Moves the picture file `from` into `folder` the same way; the original is removed
// once the copy is in place. Gives the file name used.
Result<std::string> movePicture(const std::filesystem::path& from, const std::filesystem::path& folder);

}  // namespace tavrin::images
