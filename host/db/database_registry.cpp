#include "db/database_registry.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <glib/gstdio.h>

namespace tavrin::db {
namespace fs = std::filesystem;

// Returns an empty string on success and a readable message otherwise; new folders are private to
// the user (0700), and folders that already exist are left as they are.
std::string ensureDirectory(const fs::path& dir) {
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) {
        int error = errno;
        return "cannot create the data directory " + dir.string() + ": " + std::strerror(error);
    }
    return {};
}

// The part after "sqlite:" is taken relative to the data directory: "sqlite:notes/main.db" gives
// <dataDir>/notes/main.db, while "sqlite:/tmp/x.db", "sqlite:a/../../x.db" and "sqlite:" are
// refused.
Result<fs::path> databaseFile(const fs::path& dataDir, const std::string& connection) {
    auto colon = connection.find(':');
    if (colon == std::string::npos || connection.substr(0, colon) != "sqlite") {
        return Failed{"invalid connection string " + connection + ": expected sqlite:<file name>"};
    }
    fs::path file(connection.substr(colon + 1));
    bool escapes = file.empty() || file.is_absolute() || file.has_root_name();
    // Every component is checked, so a ".." anywhere in the path is refused, not just at the
    // start.
    for (const auto& part : file) escapes = escapes || part == "..";
    if (escapes) return Failed{"invalid connection string " + connection + ": the database must lie in the data directory"};
    return (dataDir / file).lexically_normal();
}

DatabaseRegistry::DatabaseRegistry(fs::path dataDir) : dataDir_(std::move(dataDir)) {
    if (auto problem = ensureDirectory(dataDir_); !problem.empty()) throw std::runtime_error(problem);
}

std::optional<Failed> DatabaseRegistry::open(const std::string& connection) {
    auto file = databaseFile(dataDir_, connection);
    if (auto* failed = std::get_if<Failed>(&file)) return *failed;
    const fs::path& path = std::get<fs::path>(file);
    // The folders are created again on each open, so a data directory deleted while the program
    // runs is rebuilt before SQLite tries to create the file.
    if (auto problem = ensureDirectory(dataDir_); !problem.empty()) return Failed{problem};
    if (auto problem = ensureDirectory(path.parent_path()); !problem.empty()) return Failed{problem};

    // The check and the open stay under one lock, so two threads opening the same connection
    // string end up sharing one connection.
    std::lock_guard lock(mutex_);
    auto existing = open_.find(connection);
    std::error_code ignored;
    if (existing != open_.end() && fs::exists(path, ignored)) return std::nullopt;

    // Not open yet, or its file was removed behind our back: (re)open it, which creates the file.
    auto opened = SqliteConnection::open(path);
    if (auto* failed = std::get_if<Failed>(&opened)) return *failed;
    open_[connection] = std::get<std::shared_ptr<SqliteConnection>>(std::move(opened));
    return std::nullopt;
}

// Returns a shared_ptr copy, so a query already running keeps its connection alive even if open
// replaces the map entry meanwhile.
Result<std::shared_ptr<SqliteConnection>> DatabaseRegistry::find(const std::string& connection) const {
    std::lock_guard lock(mutex_);
    auto found = open_.find(connection);
    if (found == open_.end()) return Failed{"database " + connection + " not loaded"};
    return found->second;
}

Result<Json> DatabaseRegistry::execute(const std::string& connection, const std::string& query, const Json& values) {
    auto found = find(connection);
    if (auto* failed = std::get_if<Failed>(&found)) return *failed;
    auto result = std::get<std::shared_ptr<SqliteConnection>>(found)->execute(query, values);
    if (auto* failed = std::get_if<Failed>(&result)) return *failed;
    const auto& counts = std::get<ExecuteResult>(result);
    // The page gets a two-element array: [rowsAffected, lastInsertId].
    return Json::array({counts.rowsAffected, counts.lastInsertId});
}

Result<Json> DatabaseRegistry::select(const std::string& connection, const std::string& query, const Json& values) {
    auto found = find(connection);
    if (auto* failed = std::get_if<Failed>(&found)) return *failed;
    return std::get<std::shared_ptr<SqliteConnection>>(found)->select(query, values);
}

}  // namespace tavrin::db
