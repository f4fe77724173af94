/*
 * Stores picture bytes as files named by their content: the SHA-256 of the bytes gives a
 * 12-hex-digit stem, and placePicture tries that stem and then numbered variants until it finds a
 * free name or a regular file already holding the same bytes. New files are written to a temporary
 * sibling and renamed into place. movePicture reads a file whole, places it the same way, and
 * deletes the source only after placement succeeded. No state is shared between calls.
 */
#include "images/picture_folder.h"

#include <array>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include <glib.h>

#include "base/glib_handles.h"

namespace tavrin::images {
namespace {

namespace fs = std::filesystem;

// Far more than any folder holds of one picture's name; past it something is wrong.
constexpr int kMaxNameTries = 1000;
// 64 << 20 is 67,108,864 bytes; a larger file is treated as unreadable, and so is one whose size
// cannot be read.
constexpr std::uintmax_t kMaxPictureBytes = 64u << 20;

std::optional<std::string> readWhole(const fs::path& path) {
    std::error_code error;
    // The size is checked before any reading, so an oversized file is never loaded; nullopt covers
    // a failed size query, a file past the limit and a failed open alike.
    const auto size = fs::file_size(path, error);
    if (error || size > kMaxPictureBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes;
}

std::string sha256Hex(std::string_view bytes) {
    g_autofree gchar* digest = g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    // The hex text is copied into the returned string before g_autofree releases the GLib buffer.
    return digest;
}

std::optional<Failed> writeNew(const fs::path& path, std::string_view bytes) {
    // Written beside under a temporary name, then moved in: a reader never sees half a picture.
    const fs::path partial = path.string() + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) return Failed{"写入图片失败：" + path.string()};
    }
    std::error_code error;
    fs::rename(partial, path, error);
    if (error) {
        fs::remove(partial, error);
        return Failed{"写入图片失败：" + path.string()};
    }
    return std::nullopt;
}

std::string extensionOf(const fs::path& path) {
    std::string extension = path.extension().string();
    // Strips the leading dot and keeps the case, so "a.PNG" gives "PNG", which isPictureExtension
    // then rejects because it compares exactly.
    return extension.empty() ? "" : extension.substr(1);
}

}  // namespace

bool isPictureExtension(std::string_view extension) {
    static constexpr std::array<std::string_view, 8> known{"png", "jpg", "jpeg", "gif", "bmp", "webp", "svg", "mp4"};
    for (auto name : known) {
        if (name == extension) return true;
    }
    return false;
}

bool isPictureFolderName(std::string_view name) {
    return !name.empty() && name.size() <= 100 && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string pictureFileName(std::string_view bytes, std::string_view extension) {
    return sha256Hex(bytes).substr(0, 12) + "." + std::string(extension);
}

Result<std::string> placePicture(const fs::path& folder, std::string_view bytes, std::string_view extension) {
    if (!isPictureExtension(extension)) return Failed{"不支持的图片类型：" + std::string(extension)};
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder)) return Failed{"无法创建图片文件夹：" + folder.string()};
    const std::string stem = sha256Hex(bytes).substr(0, 12);
    // Attempt 0 uses "<stem>.png", attempt 1 "<stem>-1.png", and so on; a name held by a
    // directory, a link or a file with other bytes moves on to the next number.
    for (int attempt = 0; attempt < kMaxNameTries; ++attempt) {
        std::string name = stem;
        if (attempt > 0) name.append("-").append(std::to_string(attempt));
        name.append(".").append(extension);
        const fs::path path = folder / name;
        // symlink_status looks at the name itself, so a dangling link counts as taken rather than
        // being written through.
        if (!fs::exists(fs::symlink_status(path, error))) {
            if (auto failed = writeNew(path, bytes)) return *failed;
            return name;
        }
        if (fs::is_regular_file(fs::symlink_status(path, error))) {
            auto existing = readWhole(path);
            if (existing && *existing == bytes) return name;
        }
    }
    return Failed{"图片文件夹里同名的文件太多：" + folder.string()};
}

Result<std::string> movePicture(const fs::path& from, const fs::path& folder) {
    auto bytes = readWhole(from);
    if (!bytes) return Failed{"读取图片失败：" + from.string()};
    auto placed = placePicture(folder, *bytes, extensionOf(from));
    if (std::holds_alternative<std::string>(placed)) {
        std::error_code error;
        fs::remove(from, error);
    }
    return placed;
}

}  // namespace tavrin::images
