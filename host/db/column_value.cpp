/*
 * Turns SQLite values into JSON for the page and page values into SQLite parameters.
 * columnTypeName picks the name a column is judged by: its declared type, or the value's storage
 * class when there is none. columnValue then sends the value to one reader per known name (text,
 * real, integer, boolean, date, blob), and each reader checks the stored class itself, because
 * SQLite may store any class in any column. A value that cannot be read as the expected type
 * becomes null. An unknown type name gives nullopt. bindValue goes the other way and binds
 * everything except null as TEXT.
 */
#include "db/column_value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <ctime>

#include <glib.h>
#include <sqlite3.h>

#include "base/glib_handles.h"

namespace tavrin::db {
namespace {

// Used only for columns without a declared type, so the value's own storage class stands in as the
// type name; any other class falls back to "TEXT".
std::string storageClassName(int storageClass) {
    switch (storageClass) {
    case SQLITE_INTEGER: return "INTEGER";
    case SQLITE_FLOAT: return "REAL";
    case SQLITE_BLOB: return "BLOB";
    case SQLITE_NULL: return "NULL";
    default: return "TEXT";
    }
}

// Column text as valid UTF-8: a database written by another program may hold
// anything, and the page can only take UTF-8.
std::string columnText(sqlite3_stmt* statement, int column) {
    // The pointer must be fetched before the byte count: asking for text first may convert the
    // value, and the size is only valid for that converted form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    int size = sqlite3_column_bytes(statement, column);
    if (text == nullptr) return {};
    // Invalid bytes are replaced, not refused, so one damaged row cannot fail a whole select.
    if (g_utf8_validate(text, size, nullptr)) return std::string(text, static_cast<std::size_t>(size));
    GCharPtr valid(g_utf8_make_valid(text, size));
    return std::string(valid.get());
}

std::optional<std::int64_t> parseInteger(const std::string& text) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12" gives 12, while "12abc", " 12" and "" give nullopt,
    // and so does a number outside the int64 range.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<double> parseReal(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    double value = g_ascii_strtod(text.c_str(), &end);
    // Locale-independent parse; "1e999" overflows to infinity and is refused, as is trailing text
    // such as "3.5kg".
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

Json integerValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(statement, column);
    case SQLITE_FLOAT: {
        // A fractional number in a NUMERIC column stays a number rather than losing its fraction.
        double value = sqlite3_column_double(statement, column);
        // Whole floats are sent as integers, so 7.0 becomes 7; the 9e15 bound keeps the value
        // where a double still holds every integer exactly, so larger values stay floats.
        if (std::trunc(value) == value && std::fabs(value) < 9.0e15) return static_cast<std::int64_t>(value);
        return value;
    }
    case SQLITE_TEXT: {
        auto value = parseInteger(columnText(statement, column));
        // Text that is not an exact integer becomes null rather than a guess.
        return value ? Json(*value) : Json();
    }
    default: return nullptr;
    }
}

Json realValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
    // Integers are widened to double, so 3 comes back as 3.0.
    case SQLITE_FLOAT: return sqlite3_column_double(statement, column);
    case SQLITE_TEXT: {
        auto value = parseReal(columnText(statement, column));
        return value ? Json(*value) : Json();
    }
    default: return nullptr;
    }
}

Json booleanValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(statement, column) != 0;
    case SQLITE_FLOAT: return sqlite3_column_double(statement, column) != 0.0;
    case SQLITE_TEXT: {
        std::string text = columnText(statement, column);
        // Only these four spellings count; "TRUE", "yes" or "2" as text become null.
        if (text == "true" || text == "1") return true;
        if (text == "false" || text == "0") return false;
        return nullptr;
    }
    default: return nullptr;
    }
}

// Dates kept as text are given as they are; numbers are read the way SQLite's own
// date functions read them (integers as Unix seconds, reals as Julian days) and
// written in SQLite's text forms: "YYYY-MM-DD", "HH:MM:SS", "YYYY-MM-DD HH:MM:SS".
Json dateValue(sqlite3_stmt* statement, int column, const std::string& typeName) {
    double seconds = 0;
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_TEXT: return columnText(statement, column);
    case SQLITE_INTEGER: seconds = static_cast<double>(sqlite3_column_int64(statement, column)); break;
    // 2440587.5 is the Julian day of the Unix epoch; for example 2440588.0 gives (0.5 × 86400) =
    // 43200 seconds, written as "1970-01-01 12:00:00" for DATETIME.
    case SQLITE_FLOAT: seconds = (sqlite3_column_double(statement, column) - 2440587.5) * 86400.0; break;
    default: return nullptr;
    }
    // Keeps the seconds small enough to convert to time_t and to give gmtime_r a year it can
    // represent; anything beyond gives null.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1.0e14) return nullptr;
    std::time_t time = static_cast<std::time_t>(std::floor(seconds));
    std::tm parts{};
    if (gmtime_r(&time, &parts) == nullptr) return nullptr;
    // Only "DATE" and "TIME" cut the form down; "DATETIME" (the only other name routed here) gets
    // the full date and time.
    const char* format = typeName == "DATE" ? "%Y-%m-%d" : typeName == "TIME" ? "%H:%M:%S" : "%Y-%m-%d %H:%M:%S";
    char text[64];
    std::size_t size = std::strftime(text, sizeof text, format, &parts);
    if (size == 0) return nullptr;
    return std::string(text, size);
}

Json blobValue(sqlite3_stmt* statement, int column) {
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
    int size = sqlite3_column_bytes(statement, column);
    Json list = Json::array();
    // Each byte becomes a number from 0 to 255; an empty blob gives [].
    for (int i = 0; i < size && bytes != nullptr; ++i) list.push_back(bytes[i]);
    return list;
}

}  // namespace

int bindValue(sqlite3_stmt* statement, int index, const Json& value) {
    if (value.is_null()) return sqlite3_bind_null(statement, index);
    // Non-strings go in as their JSON text: 42 binds "42", true binds "true" and an object binds
    // its serialized form; SQLITE_TRANSIENT makes SQLite copy the local string before it goes
    // away.
    std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

std::string columnTypeName(sqlite3_stmt* statement, int column) {
    const char* declared = sqlite3_column_decltype(statement, column);
    if (declared == nullptr || *declared == '\0') return storageClassName(sqlite3_column_type(statement, column));
    std::string name;
    // Stops at the size: "varchar(255)" gives "VARCHAR", and "decimal (10,2)" gives "DECIMAL "
    // before the trailing space is trimmed below.
    for (const char* c = declared; *c != '\0' && *c != '('; ++c) {
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
    return name;
}

std::optional<Json> columnValue(sqlite3_stmt* statement, int column, const std::string& typeName) {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) return Json();
    if (typeName == "TEXT") return Json(columnText(statement, column));
    if (typeName == "REAL") return realValue(statement, column);
    if (typeName == "INTEGER" || typeName == "NUMERIC") return integerValue(statement, column);
    if (typeName == "BOOLEAN") return booleanValue(statement, column);
    if (typeName == "DATE" || typeName == "TIME" || typeName == "DATETIME") {
        return dateValue(statement, column, typeName);
    }
    if (typeName == "BLOB") return blobValue(statement, column);
    // Declared types outside this list, such as "VARCHAR" or "DECIMAL", end here even though
    // SQLite would store them fine.
    return std::nullopt;
}

}  // namespace tavrin::db
