/*
 * Turns a SQLite failure into one rejection text with its extended result code and engine message,
 * reporting a null connection as out of memory.
 */
#include "db/sqlite_error.h"

#include <sqlite3.h>

namespace tavrin::db {

std::string sqliteErrorText(int code, const std::string& message) {
    return "error returned from database: (code: " + std::to_string(code) + ") " + message;
}

std::string sqliteErrorText(sqlite3* connection) {
    if (connection == nullptr) return sqliteErrorText(SQLITE_NOMEM, sqlite3_errstr(SQLITE_NOMEM));
    return sqliteErrorText(sqlite3_extended_errcode(connection), sqlite3_errmsg(connection));
}

}  // namespace tavrin::db
