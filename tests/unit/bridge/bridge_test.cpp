// The bridge operations as a page calls them: argument texts, the desktop seam,
// and the file operations with their access rules.
#include <gtest/gtest.h>

#include "bridge/bridge.h"
#include "test_support.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary home, a FakeDesktop that records what the bridge asks of the
// desktop, and a Bridge whose data directory is home/data and whose resource directory is
// home/app.
class BridgeCalls : public testing::Test {
protected:
    TempDir home;
    FakeDesktop desktop;
    fs::path resources = home.path() / "app";
    // Declared after home and resources because members are built in declaration order, and the
    // Bridge constructor needs both paths and creates the data directory under home.
    bridge::Bridge bridge{desktop, {home.path() / "data", resources}};

    // Sends one operation as if from the named window. The default "main" is the window that shows
    // up in the desktop's recorded calls.
    Outcome call(const std::string& op, const Json& args = Json::array(), const std::string& window = "main") {
        return callBridge(bridge, op, args, window);
    }
    // invokeCommand takes an array: the command name first, then an optional object of named
    // arguments.
    Outcome command(const Json& args) { return call("invokeCommand", args); }
};

// The error text is compared whole, and an operation that is not listed is refused whatever
// arguments come with it.
TEST_F(BridgeCalls, UnknownOperationRejects) {
    EXPECT_EQ(call("spawnProcess", Json::array({"sh"})).error, "unknown bridge operation spawnProcess");
}

// The non-ASCII and emoji texts check that the text reaches the desktop byte for byte. Writing
// gives a null value, and an empty clipboard reads as null rather than "", whether or not an
// arguments object is passed.
TEST_F(BridgeCalls, ClipboardCommandsHandTheTextToTheDesktop) {
    EXPECT_TRUE(command({"write_html_to_clipboard", {{"text", "<p>你好 😀</p>"}}}).ok);
    EXPECT_EQ(desktop.clipboardHtml, "<p>你好 😀</p>");
    Outcome text = command({"write_text_to_clipboard", {{"text", "# 标题"}}});
    EXPECT_TRUE(text.ok);
    EXPECT_TRUE(text.value.is_null());
    EXPECT_EQ(desktop.clipboardText, "# 标题");
    EXPECT_EQ(command({"read_text_from_clipboard", Json::object()}).value, "# 标题");
    desktop.clipboardText.clear();
    Outcome none = command({"read_text_from_clipboard"});
    EXPECT_TRUE(none.ok);
    EXPECT_TRUE(none.value.is_null());
}

// These texts are compared in full, so any change of wording breaks them. A missing key and a
// wrong type both name the key and the command, and a JSON array is called a "sequence".
TEST_F(BridgeCalls, CommandTextsAreExact) {
    EXPECT_EQ(command({"format_disk", Json::object()}).error, "command format_disk not found");
    EXPECT_EQ(command({"write_html_to_clipboard", Json::object()}).error,
              "invalid args `text` for command `write_html_to_clipboard`: command write_html_to_clipboard missing "
              "required key text");
    EXPECT_EQ(command({"write_text_to_clipboard"}).error,
              "invalid args `text` for command `write_text_to_clipboard`: command write_text_to_clipboard missing "
              "required key text");
    EXPECT_EQ(command({"write_html_to_clipboard", {{"text", 5}}}).error,
              "invalid args `text` for command `write_html_to_clipboard`: invalid type: integer `5`, expected a "
              "string");
    EXPECT_EQ(command({"write_text_to_clipboard", {{"text", Json::array()}}}).error,
              "invalid args `text` for command `write_text_to_clipboard`: invalid type: sequence, expected a string");
    // An empty array lacks even the command name, so the error is charged to invokeCommand's own
    // argument and not to any command.
    EXPECT_EQ(command(Json::array()).error, "invalid args `command` for invokeCommand: missing required argument command");
    // None of the refused calls reached the clipboard.
    EXPECT_TRUE(desktop.clipboardHtml.empty());
}

// Each window operation acts on the window the call came from. desktop.calls keeps them in order
// as "<action> <window>", with the event name added for emitWindowEvent.
TEST_F(BridgeCalls, WindowOperationsActOnTheCallersWindow) {
    EXPECT_TRUE(call("minimizeWindow").ok);
    EXPECT_TRUE(call("toggleMaximizeWindow", Json::array(), "about").ok);
    EXPECT_TRUE(call("emitWindowEvent", Json::array({"open-about"})).ok);
    EXPECT_TRUE(call("closeWindow", Json::array(), "about").ok);
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"minimize main", "maximize about", "event main open-about",
                                                        "close about"}));
}

// With one argument the title is "Tavrin". A second argument replaces it, and a null second
// argument counts as absent. The call is recorded as "message <window> <title>: <text>".
TEST_F(BridgeCalls, MessagesAreTitledTavrinUnlessTitled) {
    EXPECT_TRUE(call("showMessage", Json::array({"保存失败"})).ok);
    EXPECT_TRUE(call("showMessage", Json::array({"Error: x", "导入失败"})).ok);
    EXPECT_TRUE(call("showMessage", Json::array({"plain", nullptr})).ok);
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"message main Tavrin: 保存失败", "message main 导入失败: Error: x",
                                                        "message main Tavrin: plain"}));
}

// The relative path is joined to the absolute resource directory. A climb out with ".." and an
// absolute path are both refused.
TEST_F(BridgeCalls, VersionAndResourcePaths) {
    EXPECT_EQ(call("appVersion").value, kVersion);
    Outcome example = call("resolveResourcePath", Json::array({"resources/example.md"}));
    EXPECT_EQ(fs::path(example.value.get<std::string>()), fs::absolute(resources) / "resources" / "example.md");
    EXPECT_FALSE(call("resolveResourcePath", Json::array({"../secret"})).ok);
    EXPECT_FALSE(call("resolveResourcePath", Json::array({"/etc/passwd"})).ok);
}

// The refused link never reaches desktop.launched, so only the accepted one is there.
TEST_F(BridgeCalls, OpenExternalLaunchesOnlyMatchingLinks) {
    EXPECT_TRUE(call("openExternal", Json::array({"https://example.com/help"})).ok);
    Outcome refused = call("openExternal", Json::array({"file:///etc/passwd"}));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error,
              "refused to open file:///etc/passwd: only mailto:, tel:, http:// and https:// links are opened");
    EXPECT_EQ(desktop.launched, std::vector<std::string>{"https://example.com/help"});
}

// Reading is denied until the dialog returns this path, and the dialog's answer is what grants it.
TEST_F(BridgeCalls, OpenDialogPassesFiltersAndGrantsTheChosenFile) {
    fs::path article = home.path() / "docs" / "article.md";
    writeFile(article, "# 标题\n正文");
    std::string path = article.string();

    EXPECT_EQ(call("readFileText", Json::array({path})).error,
              "access denied: " + path + " was not chosen in a file dialog");
    desktop.dialogAnswers = {path};
    Json options = {{"multiple", false}, {"filters", {{{"name", "Markdown"}, {"extensions", {"md", "markdown"}}}}}};
    EXPECT_EQ(call("openFileDialog", Json::array({options})).value, path);
    // A filter is recorded as "name:" followed by each extension with a comma after it, so there
    // is a trailing comma.
    EXPECT_EQ(desktop.calls.back(), "open main Markdown:md,markdown,");
    EXPECT_EQ(call("readFileText", Json::array({path})).value, "# 标题\n正文");
    // Reading is all an open dialog grants.
    EXPECT_FALSE(call("writeFileBytes", Json::array({path, Json::array({65})})).ok);
}

// dialogAnswers are used one per dialog, in order, and a nullopt answer is a cancel. A save dialog
// with only defaultPath is recorded as "save main article.jpeg".
TEST_F(BridgeCalls, CancelledDialogsGiveNull) {
    desktop.dialogAnswers = {std::nullopt, std::nullopt};
    EXPECT_TRUE(call("openFileDialog", Json::array({Json::object()})).value.is_null());
    EXPECT_TRUE(call("saveFileDialog", Json::array({{{"defaultPath", "article.jpeg"}}})).value.is_null());
    EXPECT_EQ(desktop.calls.back(), "save main article.jpeg");
}

// A write before any save dialog is refused and creates no file. After the grant, both a list of
// integers and a {"$base64": ...} object are accepted.
TEST_F(BridgeCalls, SaveDialogGrantsWritingInEitherByteForm) {
    std::string path = (home.path() / "out" / "article.jpeg").string();
    fs::create_directories(home.path() / "out");
    EXPECT_EQ(call("writeFileBytes", Json::array({path, Json::array({1})})).error,
              "access denied: " + path + " was not chosen in a save dialog");
    EXPECT_FALSE(fs::exists(path));

    desktop.dialogAnswers = {path};
    EXPECT_EQ(call("saveFileDialog", Json::array({{{"filters", {{{"name", "JPEG"}, {"extensions", {"jpeg"}}}}}}})).value,
              path);
    EXPECT_TRUE(call("writeFileBytes", Json::array({path, Json::array({255, 216, 0, 255})})).ok);
    // The length argument keeps the embedded zero byte. Without it, the string would stop at the
    // NUL. The exact match also shows that each write replaces the whole file.
    EXPECT_EQ(readFile(path), std::string("\xff\xd8\x00\xff", 4));
    EXPECT_TRUE(call("writeFileBytes", Json::array({path, {{"$base64", "/9j/4A=="}}})).ok);
    EXPECT_EQ(readFile(path), std::string("\xff\xd8\xff\xe0", 4));

    // Values outside 0 to 255, a non-number, a bare string and malformed base64 all get one shared
    // error text.
    for (const Json& bad : {Json::array({256}), Json::array({-1}), Json::array({"a"}), Json("text"),
                            Json{{"$base64", "***"}}}) {
        EXPECT_EQ(call("writeFileBytes", Json::array({path, bad})).error,
                  "invalid args `bytes` for writeFileBytes: expected a list of byte values")
            << bad.dump();
    }
}

// A resource file is read with no dialog, but a path that climbs back out of resources/ with ".."
// is refused.
TEST_F(BridgeCalls, ResourceFilesAreReadableWithoutADialog) {
    writeFile(resources / "resources" / "example.md", "---\ntitle: 示例\n---\n");
    Outcome resolved = call("resolveResourcePath", Json::array({"resources/example.md"}));
    EXPECT_EQ(call("readFileText", Json::array({resolved.value})).value, "---\ntitle: 示例\n---\n");
    // Built from the resource path with two ".." steps, so it ends outside the resource directory.
    std::string escaping = (resources / "resources" / ".." / ".." / "data").string();
    EXPECT_FALSE(call("readFileText", Json::array({escaping})).ok);
}

TEST_F(BridgeCalls, ReadingRejectsMissingFilesAndNonText) {
    std::string missing = (home.path() / "gone.md").string();
    std::string binary = (home.path() / "image.png").string();
    writeFile(binary, std::string("\x89PNG\xff\xfe", 6));
    desktop.dialogAnswers = {missing, binary};
    // The answers are used in order, so the first dialog grants the missing path and the second
    // grants the binary file. Any failure below therefore comes from reading, not from access.
    call("openFileDialog", Json::array());
    call("openFileDialog", Json::array());

    Outcome gone = call("readFileText", Json::array({missing}));
    EXPECT_FALSE(gone.ok);
    // rfind with position 0 checks only the prefix, since the system's error text follows it.
    EXPECT_EQ(gone.error.rfind("cannot read " + missing + ": ", 0), 0u) << gone.error;
    EXPECT_EQ(call("readFileText", Json::array({binary})).error,
              "cannot read " + binary + ": the file is not UTF-8 text");
}

// Argument errors name the positional argument and the operation. Malformed filters get their own
// message, without the "invalid args" form.
TEST_F(BridgeCalls, OperationArgumentsAreChecked) {
    EXPECT_EQ(call("readFileText", Json::array()).error,
              "invalid args `path` for readFileText: missing required argument path");
    EXPECT_EQ(call("openExternal", Json::array({42})).error,
              "invalid args `url` for openExternal: invalid type: integer `42`, expected a string");
    EXPECT_EQ(call("openFileDialog", Json::array({{{"filters", "md"}}})).error,
              "invalid filters: expected a list of {name, extensions}");
    // An object instead of an array supplies no positional arguments, so event counts as missing.
    EXPECT_EQ(call("emitWindowEvent", Json::object()).error,
              "invalid args `event` for emitWindowEvent: missing required argument event");
}

// Each secret operation refuses a NUL inside a name or a text, and its error names both the
// operation and the argument.
TEST_F(BridgeCalls, SecretNamesAndValuesWithANulAreRefused) {
    // The length constructor keeps the embedded NUL, which a plain literal would end at.
    const std::string nul("a\0b", 3);
    struct Case {
        std::string op;
        Json args;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"storeSecret", Json::array({nul, "v"}),
         "invalid args `name` for storeSecret: a NUL character is not allowed in a secret's name"},
        {"storeSecret", Json::array({"appSecret", nul}),
         "invalid args `text` for storeSecret: a NUL character is not allowed in a secret's text"},
        {"readSecret", Json::array({nul}),
         "invalid args `name` for readSecret: a NUL character is not allowed in a secret's name"},
        {"deleteSecret", Json::array({nul}),
         "invalid args `name` for deleteSecret: a NUL character is not allowed in a secret's name"},
    };
    for (const Case& c : cases) EXPECT_EQ(call(c.op, c.args).error, c.error) << c.op;
}

// The constructor creates the missing parent directories as well.
TEST(BridgeStart, MakesTheDataDirectory) {
    TempDir home;
    FakeDesktop desktop;
    fs::path data = home.path() / "a" / "b" / "com.korvix.Tavrin";
    bridge::Bridge bridge(desktop, {data, home.path()});
    EXPECT_TRUE(fs::is_directory(data));
}

// A regular file stands where a directory must go, so the constructor throws runtime_error.
TEST(BridgeStart, FailsWhenTheDataDirectoryCannotBeMade) {
    TempDir home;
    FakeDesktop desktop;
    writeFile(home.path() / "file", "x");
    EXPECT_THROW(bridge::Bridge(desktop, {home.path() / "file" / "data", home.path()}), std::runtime_error);
}

}  // namespace
}  // namespace tavrin::test
