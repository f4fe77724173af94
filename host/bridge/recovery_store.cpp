/*
 * Keeps, reads and drops one JSON record per article file in a single folder, naming each record
 * by the first 32 characters of files::sha256Of of the file's path. One mutex serialises read,
 * write and drop within the process. Each write replaces the record as a whole, with owner-only
 * permissions.
 */
#include "bridge/recovery_store.h"

#include <glib.h>

#include "base/glib_error.h"
#include "base/glib_handles.h"
#include "files/text_read.h"

namespace tavrin::bridge {

namespace {
// A record holds an article, and an article opened from a file is bounded by the
// largest file opened; JSON escapes can double it.
constexpr std::size_t kLargestRecord = 2 * files::kLargestTextFile + 64 * 1024;
}  // namespace

RecoveryStore::RecoveryStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path RecoveryStore::pathOf(const std::string& file) const {
    return folder_ / (files::sha256Of(file).substr(0, 32) + ".json");
}

std::optional<Json> RecoveryStore::read(const std::string& file) const {
    std::lock_guard lock(mutex_);
    const auto kept = files::readRegularFile(pathOf(file), kLargestRecord);
    if (kept.status != files::ReadStatus::Read) return std::nullopt;
    // Parsing without exceptions turns bad JSON into a discarded value, which fails is_object. A
    // record whose stored path differs from the one asked for, as when two paths share a hash
    // prefix, is refused too.
    Json record = Json::parse(kept.bytes, nullptr, false);
    if (!record.is_object() || record.value("file", Json()) != file || !record.contains("text") ||
        !record["text"].is_string()) {
        return std::nullopt;
    }
    return record;
}

std::string RecoveryStore::write(const std::string& file, const Json& record) {
    // Serialised before the lock is taken. Invalid UTF-8 is replaced rather than thrown.
    const std::string text = record.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::lock_guard lock(mutex_);
    std::error_code made;
    // A failure to create the folder is not reported here; it shows up as the write's error below.
    std::filesystem::create_directories(folder_, made);
    GErrorPtr error;
    const auto path = pathOf(file);
    if (!g_file_set_contents_full(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, ErrorOut(error))) {
        return errorText(error.get(), "cannot keep the unsaved text of " + file);
    }
    return {};
}

void RecoveryStore::drop(const std::string& file) {
    std::lock_guard lock(mutex_);
    std::error_code ignored;
    std::filesystem::remove(pathOf(file), ignored);
}

}  // namespace tavrin::bridge
