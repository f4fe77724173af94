// The open databases of the process, keyed by the connection string exactly as
// the page passed it ("sqlite:data.db"). Shared by every window; safe to use from
// several worker threads at once.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "db/sqlite_connection.h"

namespace tavrin::db {

class DatabaseRegistry {
public:
    // Creates `dataDir` (with its parents) if missing; throws std::runtime_error
    // when that fails, since the program cannot keep its data anywhere then.
    explicit DatabaseRegistry(std::filesystem::path dataDir);

    // Opens the database named by `connection` ("sqlite:" + a file name relative to
    // the data directory), creating directory and file when missing. Resolves with
    // the connection string. Reopening keeps a working handle under the string.
    std::optional<Failed> open(const std::string& connection);
    // Resolves with [rows affected, id of the last inserted row].
    Result<Json> execute(const std::string& connection, const std::string& query, const Json& values);
    // Resolves with the list of row records.
    Result<Json> select(const std::string& connection, const std::string& query, const Json& values);

    const std::filesystem::path& dataDir() const { return dataDir_; }

private:
    Result<std::shared_ptr<SqliteConnection>> find(const std::string& connection) const;

    std::filesystem::path dataDir_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<SqliteConnection>> open_;
};

// The database file a connection string names, or the rejection text. Only files
// inside the data directory are accepted.
Result<std::filesystem::path> databaseFile(const std::filesystem::path& dataDir, const std::string& connection);

// Creates `dir` and its parents, private to the user; empty on success.
std::string ensureDirectory(const std::filesystem::path& dir);

}  // namespace tavrin::db
