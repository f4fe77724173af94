/*
 * Reads and writes a small JSON record of the article's source file under a mutex. Any read
 * failure, oversized file or unparsable text yields the default record: no file, not unsaved. Only
 * an absolute path is accepted back from disk.
 */
#include "bridge/article_source.h"

#include <glib.h>

#include "base/glib_error.h"
#include "base/glib_handles.h"
#include "base/json_text.h"

namespace tavrin::bridge {

namespace {
// A path is a few kilobytes at most; anything larger is not a record of ours.
constexpr gsize kLargestRecord = 64 * 1024;
}  // namespace

ArticleSource::ArticleSource(std::filesystem::path path) : path_(std::move(path)) {}

ArticleSourceRecord ArticleSource::read() const {
    std::lock_guard lock(mutex_);
    gchar* raw = nullptr;
    gsize size = 0;
    if (!g_file_get_contents(path_.c_str(), &raw, &size, nullptr)) return {};
    GCharPtr contents(raw);
    // Checked before parsing, so a large foreign file is never parsed.
    if (size > kLargestRecord) return {};
    // Parsing without exceptions gives a discarded value on bad text, which then fails is_object.
    const Json record = Json::parse(std::string(contents.get(), size), nullptr, false);
    ArticleSourceRecord kept;
    if (!record.is_object()) return kept;
    if (record.contains("file") && record["file"].is_string()) {
        const auto file = record["file"].get<std::string>();
        // A relative path is dropped, so the record keeps no file.
        if (std::filesystem::path(file).is_absolute()) kept.file = file;
    }
    kept.unsaved = record.value("unsaved", false) == true;
    return kept;
}

std::string ArticleSource::write(const ArticleSourceRecord& record) {
    Json json = {{"file", record.file ? Json(*record.file) : Json(nullptr)}, {"unsaved", record.unsaved}};
    // Serialised before the lock is taken, so the lock guards only the file write.
    const std::string text = json.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::lock_guard lock(mutex_);
    GErrorPtr error;
    if (!g_file_set_contents(path_.c_str(), text.data(), static_cast<gssize>(text.size()), ErrorOut(error))) {
        return errorText(error.get(), "cannot keep the article's file");
    }
    return {};
}

}  // namespace tavrin::bridge
