#include "db/sqlite_connection.h"

#include <utility>

#include <sqlite3.h>

#include "db/column_value.h"
#include "db/sqlite_error.h"

namespace tavrin::db {
namespace {

struct StatementFinalize {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalize>;

struct ConnectionClose {
    void operator()(sqlite3* handle) const noexcept { sqlite3_close_v2(handle); }
};
using ConnectionPtr = std::unique_ptr<sqlite3, ConnectionClose>;

constexpr int kBusyTimeoutMs = 5000;

// The connection string keeps a database inside the data directory; ATTACH and
// VACUUM INTO take a file name of their own and would create files anywhere.
// Both are refused: the authorizer denies attaching (VACUUM INTO attaches its
// target first), and with no attached database allowed the engine refuses
// whatever gets past it.
int authorize(void*, int action, const char*, const char*, const char*, const char*) {
    return action == SQLITE_ATTACH || action == SQLITE_DETACH ? SQLITE_DENY : SQLITE_OK;
}

// Prepares the one statement of `query` and binds `values`. Text after the first
// statement other than blanks and comments is refused rather than silently skipped.
Result<StatementPtr> prepare(sqlite3* handle, const std::string& query, const Json& values) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    int code = sqlite3_prepare_v2(handle, query.c_str(), static_cast<int>(query.size() + 1), &raw, &tail);
    StatementPtr statement(raw);
    if (code != SQLITE_OK) return Failed{sqliteErrorText(handle)};
    if (!statement) return Failed{"error returned from database: the query holds no statement"};

    if (tail != nullptr && *tail != '\0') {
        sqlite3_stmt* rawNext = nullptr;
        code = sqlite3_prepare_v2(handle, tail, -1, &rawNext, nullptr);
        StatementPtr next(rawNext);
        if (code != SQLITE_OK) return Failed{sqliteErrorText(handle)};
        if (next) return Failed{"error returned from database: only one statement may be run per call"};
    }

    if (!values.is_null() && !values.is_array()) return Failed{"values must be a list"};
    int index = 1;
    for (const Json& value : values.is_array() ? values : Json::array()) {
        if (bindValue(statement.get(), index++, value) != SQLITE_OK) return Failed{sqliteErrorText(handle)};
    }
    return statement;
}

}  // namespace

SqliteConnection::SqliteConnection(sqlite3* handle, std::filesystem::path path)
    : handle_(handle), path_(std::move(path)) {}

SqliteConnection::~SqliteConnection() { sqlite3_close_v2(handle_); }

Result<std::shared_ptr<SqliteConnection>> SqliteConnection::open(const std::filesystem::path& path) {
    sqlite3* raw = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    int code = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    ConnectionPtr handle(raw);
    if (code != SQLITE_OK) return Failed{sqliteErrorText(handle.get())};
    sqlite3_extended_result_codes(handle.get(), 1);
    sqlite3_busy_timeout(handle.get(), kBusyTimeoutMs);
    sqlite3_limit(handle.get(), SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_set_authorizer(handle.get(), authorize, nullptr);
    return std::shared_ptr<SqliteConnection>(new SqliteConnection(handle.release(), path));
}

Result<ExecuteResult> SqliteConnection::execute(const std::string& query, const Json& values) {
    std::lock_guard lock(mutex_);
    auto prepared = prepare(handle_, query, values);
    if (auto* failed = std::get_if<Failed>(&prepared)) return *failed;
    auto& statement = std::get<StatementPtr>(prepared);

    // Counted from the connection's running total: sqlite3_changes() would still
    // report the last INSERT/UPDATE/DELETE after a CREATE TABLE.
    sqlite3_int64 before = sqlite3_total_changes64(handle_);
    int code = SQLITE_ROW;
    while (code == SQLITE_ROW) code = sqlite3_step(statement.get());
    if (code != SQLITE_DONE) return Failed{sqliteErrorText(handle_)};
    return ExecuteResult{sqlite3_total_changes64(handle_) - before, sqlite3_last_insert_rowid(handle_)};
}

Result<Json> SqliteConnection::select(const std::string& query, const Json& values) {
    std::lock_guard lock(mutex_);
    auto prepared = prepare(handle_, query, values);
    if (auto* failed = std::get_if<Failed>(&prepared)) return *failed;
    auto& statement = std::get<StatementPtr>(prepared);

    Json rows = Json::array();
    int columns = sqlite3_column_count(statement.get());
    for (;;) {
        int code = sqlite3_step(statement.get());
        if (code == SQLITE_DONE) break;
        if (code != SQLITE_ROW) return Failed{sqliteErrorText(handle_)};
        // An ordered record keeps the columns in the order of the query.
        Json record = Json::object();
        for (int column = 0; column < columns; ++column) {
            std::string typeName = columnTypeName(statement.get(), column);
            auto value = columnValue(statement.get(), column, typeName);
            if (!value) return Failed{"unsupported datatype: " + typeName};
            record[sqlite3_column_name(statement.get(), column)] = *value;
        }
        rows.push_back(std::move(record));
    }
    return rows;
}

}  // namespace tavrin::db
