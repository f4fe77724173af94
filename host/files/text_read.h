// Reading a writer's file with bounds, and the stamp that says which version of it
// was read or written.
//
// Only a regular file is read: a device (/dev/zero behind a link) or a FIFO would
// never end or block until some writer appears. A file larger than the limit is
// refused before anything is read, and one that grows past it while it is read is
// refused as well.
//
// The stamp (size, modification time, SHA-256 of the bytes) is what a save compares
// against before it replaces the file: a difference means someone else wrote it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavrin::files {

// The largest file opened as an article.
constexpr std::size_t kLargestTextFile = 64u * 1024u * 1024u;

struct FileStamp {
    bool exists = false;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;  // nanoseconds since the epoch
    std::string hash;             // SHA-256 of the bytes, hexadecimal
};

// The same version: both missing, or the same bytes (a mere touch is no change).
bool sameVersion(const FileStamp& a, const FileStamp& b);

enum class ReadStatus { Read, Missing, NotRegular, TooLarge, Failed };

struct FileRead {
    ReadStatus status = ReadStatus::Failed;
    int error = 0;  // errno, for Failed
    std::string bytes;
    FileStamp stamp;  // exists only when Read
};

// Follows links; reads a regular file of at most `limit` bytes.
FileRead readRegularFile(const std::filesystem::path& path, std::size_t limit = kLargestTextFile);

std::string sha256Of(std::string_view bytes);

}  // namespace tavrin::files
