/*
 * Decides whether a page may read or write a path by keeping, for this run, sets of granted
 * absolute paths behind one mutex. The grant methods store lexically normalised paths, and the
 * checks normalise the asked path the same way before looking it up. A grant therefore covers that
 * one path in any spelling, never the files inside it when it is a folder. Reading has one more
 * way in: a path under the resources folder, which is canonicalised so that no symlink leads out.
 * resourcePath only builds paths under the resource directory and grants nothing.
 */
#include "bridge/file_access.h"

#include <algorithm>
#include <system_error>

#include <glib.h>

#include "base/glib_handles.h"

namespace tavrin::bridge {
namespace fs = std::filesystem;
namespace {

// Paths are compared after lexical normalisation, so "/a/./b" and "/a/x/../b" name
// the same grant. Relative paths are never granted: dialogs return absolute ones.
std::optional<fs::path> normalised(const std::string& path) {
    if (path.empty()) return std::nullopt;
    fs::path p(path);
    if (!p.is_absolute()) return std::nullopt;
    return p.lexically_normal();
}

// fs::canonical fails for a path that does not exist. The fallback keeps an absolute, normalised
// form, so construction works even when the directory is missing.
fs::path canonicalOrNormal(const fs::path& path) {
    std::error_code error;
    fs::path canonical = fs::canonical(path, error);
    return error ? fs::absolute(path).lexically_normal() : canonical;
}

std::string notChosen(const std::string& path) {
    return "access denied: " + path + " was not chosen in a file dialog";
}

}  // namespace

std::optional<std::string> unnamableFile(const std::string& path) {
    if (g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr)) return std::nullopt;
    GCharPtr shown(g_filename_display_name(path.c_str()));
    return std::string("文件名不是有效的 UTF-8 文本，无法打开（请先改名）：") + shown.get();
}

bool isWithin(const fs::path& path, const fs::path& dir) {
    // Whole components are compared, so with dir "/r/resources", "/r/resources/a.css" is within
    // but "/r/resourcesX" is not. "/r" is not within either, because the mismatch stops before
    // dir's last component.
    auto [dirEnd, _] = std::mismatch(dir.begin(), dir.end(), path.begin(), path.end());
    // A trailing separator leaves an empty last component in `dir`.
    return dirEnd == dir.end() || (std::next(dirEnd) == dir.end() && dirEnd->empty());
}

// Both directories are resolved once here, so every later check compares against the same fixed
// form.
FileAccess::FileAccess(fs::path resourceDir)
    : resourceDir_(canonicalOrNormal(resourceDir)),
      // Only the shipped resources are readable, not everything beside the executable.
      readableResources_(canonicalOrNormal(resourceDir / "resources")) {}

void FileAccess::grantRead(const std::string& path) {
    if (auto p = normalised(path)) {
        std::lock_guard lock(mutex_);
        readable_.insert(*p);
    }
}

void FileAccess::grantWrite(const std::string& path) {
    if (auto p = normalised(path)) {
        std::lock_guard lock(mutex_);
        // A path granted for writing is also readable.
        readable_.insert(*p);
        writable_.insert(*p);
    }
}

void FileAccess::grantArticle(const std::string& path) {
    if (auto p = normalised(path)) {
        std::lock_guard lock(mutex_);
        readable_.insert(*p);
        articles_.insert(*p);
    }
}

bool FileAccess::mayBeArticle(const std::string& path) const {
    auto p = normalised(path);
    std::lock_guard lock(mutex_);
    // A writable path also counts, so a file chosen in a save dialog can become the article's
    // file.
    return p && (articles_.count(*p) != 0 || writable_.count(*p) != 0);
}

bool FileAccess::insideResourceDir(const fs::path& path) const { return isWithin(path, readableResources_); }

std::optional<std::string> FileAccess::checkRead(const std::string& path) const {
    auto p = normalised(path);
    if (!p) return notChosen(path);
    {
        std::lock_guard lock(mutex_);
        // The granted set is checked first and the lock is released before any disk access; only
        // ungranted paths fall through to the resource rules.
        if (readable_.count(*p) != 0) return std::nullopt;
    }
    // The resource check is first done by name, without touching the disk.
    if (!insideResourceDir(*p)) return notChosen(path);
    // Inside the resource directory by name; follow symlinks so none leads out of it.
    std::error_code error;
    // fs::canonical fails on a missing file, which is reported as not found rather than denied.
    fs::path real = fs::canonical(*p, error);
    if (error) return "file not found: " + path;
    if (!insideResourceDir(real)) return "access denied: " + path + " leads outside the resource directory";
    return std::nullopt;
}

std::optional<std::string> FileAccess::checkWrite(const std::string& path) const {
    auto p = normalised(path);
    std::lock_guard lock(mutex_);
    // Unlike reading, writing has no resource-directory exception, and a relative path is always
    // refused.
    if (p && writable_.count(*p) != 0) return std::nullopt;
    return "access denied: " + path + " was not chosen in a save dialog";
}

bool FileAccess::granted(const std::string& path) const {
    auto p = normalised(path);
    std::lock_guard lock(mutex_);
    return p && readable_.count(*p) != 0;
}

std::optional<fs::path> FileAccess::resourcePath(const std::string& relative) const {
    fs::path rel(relative);
    // Only plain relative paths are accepted. Any ".." component is refused even when it would
    // stay inside, so "a/../b" is rejected.
    if (relative.empty() || rel.is_absolute() || rel.has_root_name()) return std::nullopt;
    for (const auto& part : rel) {
        if (part == "..") return std::nullopt;
    }
    return (resourceDir_ / rel).lexically_normal();
}

}  // namespace tavrin::bridge
