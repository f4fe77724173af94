// Shared pieces of the host unit tests: a scratch directory, a desktop that
// records what the bridge asks of it, and a way to wait for an answer.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/operation.h"

namespace tavrin::test {

using bridge::Json;
using bridge::Outcome;

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& path, const std::string& contents);
std::string readFile(const std::filesystem::path& path);

class FakeDesktop : public bridge::Desktop {
public:
    std::deque<std::optional<std::string>> dialogAnswers;  // answered in order
    std::vector<std::string> calls;                        // "minimize main", "message Tavrin: text", ...
    std::string clipboardHtml, clipboardText;
    std::vector<std::string> launched;
    std::vector<std::string> recent;  // newest first
    std::function<void(std::string)> watcher;  // the latest watch's report

    void openFileDialog(const bridge::Caller&, const std::vector<bridge::FileFilter>&, bool multiple,
                        std::function<void(std::optional<std::string>)> done) override;
    void saveFileDialog(const bridge::Caller&, const std::vector<bridge::FileFilter>&, const std::string& suggestedName,
                        std::function<void(std::optional<std::string>)> done) override;
    void showMessage(const bridge::Caller&, const std::string& text, const std::string& title,
                     std::function<void()> closed) override;
    void minimizeWindow(const bridge::Caller&) override;
    void toggleMaximizeWindow(const bridge::Caller&) override;
    void closeWindow(const bridge::Caller&) override;
    void emitWindowEvent(const bridge::Caller&, const std::string& event) override;
    std::string writeHtmlToClipboard(const std::string& html) override;
    std::string writeTextToClipboard(const std::string& text) override;
    void readClipboardText(std::function<void(std::optional<std::string>)> done) override;
    std::string launchUri(const std::string& uri) override;
    void setWindowTitle(const bridge::Caller&, const std::string& title) override;
    void watchFile(const bridge::Caller&, const std::string& path, std::function<void(std::string)> happened) override;
    void addRecentFile(const std::string& path) override;
    void removeRecentFile(const std::string& path) override;
    std::vector<std::string> recentMarkdownFiles(std::size_t limit) override;

private:
    std::optional<std::string> nextAnswer();
};

// Calls the bridge from the test's thread (acting as the UI thread) and runs the
// default main context until the answer arrives. Also checks that the answer
// came on this thread and came once.
Outcome callBridge(bridge::Bridge& bridge, const std::string& op, const Json& args,
                   const std::string& window = "main");

// Runs the default main context until `done` holds (or a generous safety limit
// passes, so a broken test fails instead of hanging).
void runUntil(const std::function<bool()>& done);

// The outcome as text for assertion messages: the value's JSON or "rejected: <text>".
std::string describe(const Outcome& outcome);

}  // namespace tavrin::test
