// How SQL values cross the bridge: page values bound to placeholders, and column
// values turned into JSON by their type name.
#pragma once

#include <optional>
#include <string>

#include "base/json_text.h"

struct sqlite3_stmt;

namespace tavrin::db {

using tavrin::Json;

// Binds `value` to placeholder `index` (1-based): null as NULL, a string as its
// TEXT, anything else as the TEXT of its JSON form. Returns the SQLite result code.
int bindValue(sqlite3_stmt* statement, int index, const Json& value);

// The type name a column value is judged by: the declared type of the column
// (upper-cased, without a size such as "(255)"), or, for a column without one
// (an expression), the storage class of the value itself.
std::string columnTypeName(sqlite3_stmt* statement, int column);

// The column value as JSON by `typeName`; nullopt when the type name is not one
// the bridge knows. A NULL value is null whatever the type, and a value that
// cannot be read as its type is null too.
std::optional<Json> columnValue(sqlite3_stmt* statement, int column, const std::string& typeName);

}  // namespace tavrin::db
