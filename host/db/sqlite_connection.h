// One open SQLite database file, used by one statement at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "base/json_text.h"
#include "base/result.h"

struct sqlite3;

namespace tavrin::db {

using tavrin::Failed;
using tavrin::Json;
using tavrin::Result;

struct ExecuteResult {
    std::int64_t rowsAffected = 0;
    std::int64_t lastInsertId = 0;
};

class SqliteConnection {
public:
    // Opens (creating if missing) the database file at `path`.
    static Result<std::shared_ptr<SqliteConnection>> open(const std::filesystem::path& path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // One statement with "?" placeholders bound to `values` in order.
    Result<ExecuteResult> execute(const std::string& query, const Json& values);
    // The rows as records keyed by column name, in column order.
    Result<Json> select(const std::string& query, const Json& values);

    const std::filesystem::path& path() const { return path_; }

private:
    SqliteConnection(sqlite3* handle, std::filesystem::path path);

    sqlite3* handle_;
    std::filesystem::path path_;
    // Row counts and the last insert id belong to the connection, so a statement
    // and the reading of its counts must not interleave with another statement.
    std::mutex mutex_;
};

}  // namespace tavrin::db
