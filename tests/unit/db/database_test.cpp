// The database commands as pages call them, through the bridge's invokeCommand.
#include <gtest/gtest.h>

#include "bridge/bridge.h"
#include "test_support.h"

namespace tavrin::test {
namespace {

constexpr const char* kDb = "sqlite:data.db";
// IF NOT EXISTS lets the tests run this again after every open.
constexpr const char* kCreateCustomTheme =
    "CREATE TABLE IF NOT EXISTS CustomTheme (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
    "content TEXT NOT NULL, createdAt TEXT NOT NULL)";

// Calls the database commands the way a page does: each helper wraps one command name and its
// argument record in invokeCommand.
class DatabaseCommands : public testing::Test {
protected:
    TempDir home;
    FakeDesktop desktop;
    std::filesystem::path dataDir = home.path() / "share" / "com.korvix.Tavrin";
    // Declared after dataDir because it is built from it, and members are initialised in
    // declaration order. The bridge creates dataDir when it is constructed.
    bridge::Bridge bridge{desktop, {dataDir, home.path() / "resources"}};

    Outcome command(const std::string& name, const Json& record) {
        return callBridge(bridge, "invokeCommand", Json::array({name, record}));
    }
    // On success the value is the connection string itself.
    Outcome open(const std::string& db = kDb) { return command("openDatabase", {{"db", db}}); }
    Outcome execute(const std::string& query, const Json& values = Json::array(), const std::string& db = kDb) {
        // The value is a pair: the number of rows changed, then the last inserted id.
        return command("executeStatement", {{"db", db}, {"query", query}, {"values", values}});
    }
    Outcome select(const std::string& query, const Json& values = Json::array(), const std::string& db = kDb) {
        return command("selectRows", {{"db", db}, {"query", query}, {"values", values}});
    }
    // Runs `query` and expects it to succeed.
    Json rows(const std::string& query, const Json& values = Json::array()) {
        Outcome outcome = select(query, values);
        EXPECT_TRUE(outcome.ok) << query << " " << describe(outcome);
        return outcome.value;
    }
    void run(const std::string& query, const Json& values = Json::array()) {
        Outcome outcome = execute(query, values);
        EXPECT_TRUE(outcome.ok) << query << " " << describe(outcome);
    }
};

TEST_F(DatabaseCommands, FirstStartCreatesTheDirectoryAndAnEmptyDatabase) {
    // The bridge has already made the folder; removing it checks that openDatabase makes it again.
    EXPECT_TRUE(std::filesystem::is_directory(dataDir));  // made when the bridge starts
    std::filesystem::remove_all(dataDir);

    Outcome opened = open();
    ASSERT_TRUE(opened.ok) << describe(opened);
    EXPECT_EQ(opened.value, kDb);
    // Opening creates the database file, so a first start needs no setup.
    EXPECT_TRUE(std::filesystem::exists(dataDir / "data.db"));
    run(kCreateCustomTheme);
    EXPECT_EQ(rows("SELECT * FROM CustomTheme"), Json::array());
}

TEST_F(DatabaseCommands, CustomThemeRowsComeBackWithTypedColumnsInOrder) {
    ASSERT_TRUE(open().ok);
    run(kCreateCustomTheme);
    const char* insert = "INSERT INTO CustomTheme (name, content, createdAt) VALUES (?, ?, ?);";
    Outcome first = execute(insert, {"自定义主题", "#tavrin { color: red; }", "2024-05-01T10:00:00.000Z"});
    ASSERT_TRUE(first.ok) << describe(first);
    // [1, 1] means one row was inserted, with id 1.
    EXPECT_EQ(first.value, Json::array({1, 1}));
    Outcome second = execute(insert, {"自定义主题", "", "2024-05-02T10:00:00.000Z"});
    // The empty content is stored, not rejected, and the id advances to 2.
    EXPECT_EQ(second.value, Json::array({1, 2}));

    // The id is bound as the string "2", yet it matches the integer id.
    Json row = rows("SELECT * FROM CustomTheme WHERE id = ?;", {"2"});
    ASSERT_EQ(row.size(), 1u);
    // Columns come back in table order, with id as a number and text as strings.
    EXPECT_EQ(row[0].dump(),
              R"({"id":2,"name":"自定义主题","content":"","createdAt":"2024-05-02T10:00:00.000Z"})");
}

TEST_F(DatabaseCommands, AutoincrementIdsAreNotReusedAfterADelete) {
    ASSERT_TRUE(open().ok);
    run(kCreateCustomTheme);
    const char* insert = "INSERT INTO CustomTheme (name, content, createdAt) VALUES (?, ?, ?);";
    run(insert, {"a", "", "t"});
    run(insert, {"b", "", "t"});
    Outcome deleted = execute("DELETE FROM CustomTheme WHERE id = ?;", {"2"});
    // The delete reports one row changed; the second number is still 2, the last inserted id.
    EXPECT_EQ(deleted.value, Json::array({1, 2}));
    Outcome again = execute(insert, {"c", "", "t"});
    // AUTOINCREMENT gives 3, not the freed id 2.
    EXPECT_EQ(again.value, Json::array({1, 3}));
    EXPECT_EQ(rows("SELECT id FROM CustomTheme"), Json::parse(R"([{"id":1},{"id":3}])"));
}

TEST_F(DatabaseCommands, UpdateReportsTheRowsItChanged) {
    ASSERT_TRUE(open().ok);
    run(kCreateCustomTheme);
    const char* insert = "INSERT INTO CustomTheme (name, content, createdAt) VALUES (?, ?, ?);";
    run(insert, {"a", "", "t"});
    run(insert, {"b", "", "t"});
    Outcome updated = execute("UPDATE CustomTheme SET content = ?, createdAt = ?", {"x", "u"});
    // Both rows change, since the UPDATE has no WHERE clause.
    EXPECT_EQ(updated.value[0], 2);
    // A statement that changes no rows says so, whatever ran before it.
    Outcome created = execute("CREATE TABLE IF NOT EXISTS Other (x TEXT)");
    // The CREATE reports 0 even though the UPDATE before it changed 2 rows.
    EXPECT_EQ(created.value[0], 0);
}

TEST_F(DatabaseCommands, EachTypeNameGivesItsKindOfValue) {
    ASSERT_TRUE(open().ok);
    // There is one column for each type name the conversion knows, plus VARCHAR, which it does not
    // know.
    run("CREATE TABLE Typed (t TEXT, r REAL, i INTEGER, n NUMERIC, b BOOLEAN, d DATE, tm TIME, dt DATETIME, "
        "bl BLOB, v VARCHAR(20))");
    run("INSERT INTO Typed VALUES ('text', 1.5, 42, 7, 1, '2024-05-01', '10:20:30', '2024-05-01 10:20:30', "
        "x'00ff10', 'varchar')");
    run("INSERT INTO Typed VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");

    // v is left out, because any VARCHAR column fails the select.
    Json typed = rows("SELECT t, r, i, n, b, d, tm, dt, bl FROM Typed");
    ASSERT_EQ(typed.size(), 2u);
    EXPECT_EQ(typed[0].dump(),
              R"({"t":"text","r":1.5,"i":42,"n":7,"b":true,"d":"2024-05-01","tm":"10:20:30",)"
              R"("dt":"2024-05-01 10:20:30","bl":[0,255,16]})");
    // NULL maps to null for every type.
    for (const auto& [column, value] : typed[1].items()) EXPECT_TRUE(value.is_null()) << column;
    // 42 stays an integer, not a float.
    EXPECT_TRUE(typed[0]["i"].is_number_integer());

    // A type name outside the table fails the whole select, however the value looks.
    Outcome unsupported = select("SELECT v FROM Typed");
    EXPECT_FALSE(unsupported.ok);
    EXPECT_EQ(unsupported.error, "unsupported datatype: VARCHAR");
}

TEST_F(DatabaseCommands, ValuesWithoutADeclaredTypeFollowTheirStorageClass) {
    ASSERT_TRUE(open().ok);
    // Expression columns have no declared type, so each value's own storage class decides:
    // integer, real, text, blob as bytes, or null.
    EXPECT_EQ(rows("SELECT 1 AS one, 2.5 AS half, 'x' AS letter, x'01' AS blob, NULL AS empty").dump(),
              R"([{"one":1,"half":2.5,"letter":"x","blob":[1],"empty":null}])");
}

TEST_F(DatabaseCommands, ValuesBindAsNullTextOrTheirJsonText) {
    ASSERT_TRUE(open().ok);
    run("CREATE TABLE Bound (v TEXT)");
    // null binds as NULL and a string as itself; true, 3, the array and the object are bound as
    // their JSON text.
    run("INSERT INTO Bound VALUES (?), (?), (?), (?), (?), (?)", {nullptr, "plain", true, 3, Json::array({1, 2}),
                                                                 Json{{"a", 1}}});
    EXPECT_EQ(rows("SELECT v FROM Bound").dump(),
              R"([{"v":null},{"v":"plain"},{"v":"true"},{"v":"3"},{"v":"[1,2]"},{"v":"{\"a\":1}"}])");
}

TEST_F(DatabaseCommands, AStringIdMatchesAnIntegerColumn) {
    ASSERT_TRUE(open().ok);
    run("CREATE TABLE Item (id INTEGER PRIMARY KEY, label TEXT)");
    run("INSERT INTO Item (label) VALUES ('a'), ('b')");
    // SQLite applies the column's integer affinity to the bound text "2" when it compares.
    EXPECT_EQ(rows("SELECT label FROM Item WHERE id = ?", {"2"}).dump(), R"([{"label":"b"}])");
}

TEST_F(DatabaseCommands, NeverOpenedConnectionIsNotLoaded) {
    // A connection string that was never opened gives an error naming it, for selects and
    // statements alike.
    Outcome outcome = select("SELECT 1", Json::array(), "sqlite:other.db");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "database sqlite:other.db not loaded");
    EXPECT_EQ(execute("SELECT 1", Json::array(), "sqlite:other.db").error, "database sqlite:other.db not loaded");
}

TEST_F(DatabaseCommands, EngineErrorsCarryTheCodeAndMessage) {
    ASSERT_TRUE(open().ok);
    Outcome missing = execute("INSERT INTO CustomTheme (name, content, createdAt) VALUES (?, ?, ?);", {"a", "b", "c"});
    // The engine's code and message are wrapped in a fixed prefix; a missing table gives code 1.
    EXPECT_EQ(missing.error, "error returned from database: (code: 1) no such table: CustomTheme");

    run(kCreateCustomTheme);
    Outcome notNull = execute("INSERT INTO CustomTheme (name, content, createdAt) VALUES (?, ?, ?);",
                              {nullptr, "b", "c"});
    // A NOT NULL violation gives the extended code 1299 and names the column.
    EXPECT_EQ(notNull.error, "error returned from database: (code: 1299) NOT NULL constraint failed: CustomTheme.name");

    Outcome syntax = select("SELEC 1");
    // Syntax errors reach selectRows in the same form.
    EXPECT_EQ(syntax.error, "error returned from database: (code: 1) near \"SELEC\": syntax error");
}

TEST_F(DatabaseCommands, ReopeningKeepsWorkingWithoutDuplicatingData) {
    ASSERT_TRUE(open().ok);
    run(kCreateCustomTheme);
    run("INSERT INTO CustomTheme (name, content, createdAt) VALUES ('a', '', 't')");
    // The same connection is opened three more times, each time followed by the create.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(open().ok);
        run(kCreateCustomTheme);
    }
    // The one row is still there, and only once.
    EXPECT_EQ(rows("SELECT name FROM CustomTheme").dump(), R"([{"name":"a"}])");
}

TEST_F(DatabaseCommands, OpeningAgainAfterTheDirectoryVanishedRecreatesIt) {
    ASSERT_TRUE(open().ok);
    // The folder is removed under an open connection. The next open recreates it along with an
    // empty database file.
    std::filesystem::remove_all(dataDir);
    ASSERT_TRUE(open().ok);
    EXPECT_TRUE(std::filesystem::exists(dataDir / "data.db"));
    run(kCreateCustomTheme);
    EXPECT_EQ(rows("SELECT * FROM CustomTheme"), Json::array());
}

TEST_F(DatabaseCommands, ConnectionStringsMustNameAFileInTheDataDirectory) {
    // Each one is refused: no scheme, another scheme, an empty name, an absolute path and a path
    // leaving the folder.
    for (const char* db : {"data.db", "mysql:data.db", "sqlite:", "sqlite:/tmp/evil.db", "sqlite:../evil.db"}) {
        Outcome outcome = open(db);
        EXPECT_FALSE(outcome.ok) << db;
        // rfind at position 0 checks that the error starts with the prefix followed by the
        // rejected string.
        EXPECT_EQ(outcome.error.rfind(std::string("invalid connection string ") + db, 0), 0u) << outcome.error;
    }
    EXPECT_FALSE(std::filesystem::exists(home.path() / "evil.db"));
}

TEST_F(DatabaseCommands, NoStatementReachesAFileOutsideTheDataDirectory) {
    ASSERT_TRUE(open().ok);
    run(kCreateCustomTheme);
    const std::filesystem::path outside = home.path() / "outside.db";
    const std::string target = outside.string();
    // Both spellings of ATTACH and both spellings of VACUUM INTO name a file outside dataDir.
    const std::vector<std::string> escapes = {
        "ATTACH DATABASE '" + target + "' AS other",
        "ATTACH '" + target + "' AS other",
        "VACUUM INTO '" + target + "'",
        "VACUUM main INTO '" + target + "'",
    };
    for (const std::string& query : escapes) {
        // Each query is tried through both commands.
        for (bool selecting : {false, true}) {
            Outcome outcome = selecting ? select(query) : execute(query);
            EXPECT_FALSE(outcome.ok) << query;
            // The refusal has the engine's error form, with a code.
            EXPECT_EQ(outcome.error.rfind("error returned from database: (code: ", 0), 0u) << outcome.error;
            EXPECT_FALSE(std::filesystem::exists(outside)) << query;
        }
    }
    // With the file name bound as a parameter, the query text holds no path, yet ATTACH is still
    // refused with code 23, not authorized.
    Outcome bound = execute("ATTACH DATABASE ? AS other", {target});
    EXPECT_EQ(bound.error, "error returned from database: (code: 23) not authorized");
    EXPECT_FALSE(std::filesystem::exists(outside));
    // The connection still works after all the refusals.
    run("INSERT INTO CustomTheme (name, content, createdAt) VALUES ('a', 'b', 'c')");
}

TEST_F(DatabaseCommands, OnlyOneStatementRunsPerCall) {
    ASSERT_TRUE(open().ok);
    // A trailing comment after the one statement is accepted.
    run("CREATE TABLE One (x TEXT); -- a closing comment is fine");
    Outcome two = execute("INSERT INTO One VALUES ('a'); DROP TABLE One");
    // Two statements in one call are refused as a whole.
    EXPECT_FALSE(two.ok);
    // The INSERT before the semicolon did not run either.
    EXPECT_EQ(rows("SELECT * FROM One"), Json::array());
}

TEST_F(DatabaseCommands, ArgumentChecksNameTheCommandAndKey) {
    // Each argument error names both the command and the key that failed.
    EXPECT_EQ(command("openDatabase", Json::object()).error,
              "invalid args `db` for command `openDatabase`: command openDatabase missing required key db");
    EXPECT_EQ(command("selectRows", {{"db", kDb}}).error,
              "invalid args `query` for command `selectRows`: command selectRows missing required key query");
    // values must be an array; a string is refused, and the error names its type.
    EXPECT_EQ(command("executeStatement", {{"db", kDb}, {"query", "SELECT 1"}, {"values", "x"}}).error,
              "invalid args `values` for command `executeStatement`: invalid type: string \"x\", expected a "
              "sequence");
}

}  // namespace
}  // namespace tavrin::test
