// The one place a SQLite failure becomes the text a page's promise rejects with.
#pragma once

#include <string>

struct sqlite3;

namespace tavrin::db {

// "error returned from database: (code: <extended result code>) <engine message>"
std::string sqliteErrorText(int code, const std::string& message);
// The same, for the last failure on `connection`.
std::string sqliteErrorText(sqlite3* connection);

}  // namespace tavrin::db
