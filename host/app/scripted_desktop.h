// Test hooks for automated runs: dialogs answered from a file and message boxes
// recorded to a file instead of shown. Only used under --automation.
#pragma once

#include "bridge/operation.h"

#include <string>
#include <utility>

namespace tavrin::app {

class ScriptedDesktop : public bridge::Desktop {
public:
    // `real` serves everything that is not scripted. Files come from the
    // environment: TAVRIN_TEST_DIALOGS (answers, one JSON line per dialog),
    // TAVRIN_TEST_MESSAGES (message boxes appended as JSON lines) and
    // TAVRIN_TEST_LAUNCHES (opened addresses appended as JSON lines; when unset
    // the address is really opened).
    explicit ScriptedDesktop(bridge::Desktop& real);

    void openFileDialog(const bridge::Caller&, const std::vector<bridge::FileFilter>&, bool multiple,
                        std::function<void(std::optional<std::string>)> done) override;
    void saveFileDialog(const bridge::Caller&, const std::vector<bridge::FileFilter>&,
                        const std::string& suggestedName,
                        std::function<void(std::optional<std::string>)> done) override;
    void showMessage(const bridge::Caller&, const std::string& text, const std::string& title,
                     std::function<void()> closed) override;

    void minimizeWindow(const bridge::Caller& c) override { real_.minimizeWindow(c); }
    void toggleMaximizeWindow(const bridge::Caller& c) override { real_.toggleMaximizeWindow(c); }
    void closeWindow(const bridge::Caller& c) override { real_.closeWindow(c); }
    void emitWindowEvent(const bridge::Caller& c, const std::string& e) override { real_.emitWindowEvent(c, e); }

    std::string writeHtmlToClipboard(const std::string& html) override { return real_.writeHtmlToClipboard(html); }
    std::string writeTextToClipboard(const std::string& text) override { return real_.writeTextToClipboard(text); }
    void readClipboardText(std::function<void(std::optional<std::string>)> done) override {
        real_.readClipboardText(std::move(done));
    }
    std::string launchUri(const std::string& uri) override;

    void setWindowTitle(const bridge::Caller& c, const std::string& t) override { real_.setWindowTitle(c, t); }
    void printToPdf(const bridge::Caller& c, const std::string& path, const std::string& paper,
                    std::function<void(std::string)> done) override {
        real_.printToPdf(c, path, paper, std::move(done));
    }
    void watchFile(const bridge::Caller& c, const std::string& path,
                   std::function<void(std::string)> happened) override {
        real_.watchFile(c, path, std::move(happened));
    }
    void addRecentFile(const std::string& path) override { real_.addRecentFile(path); }
    void removeRecentFile(const std::string& path) override { real_.removeRecentFile(path); }
    std::vector<std::string> recentMarkdownFiles(std::size_t limit) override {
        return real_.recentMarkdownFiles(limit);
    }

private:
    // The next queued dialog answer; nullopt for a cancel or an empty queue.
    std::optional<std::string> nextDialogAnswer();

    bridge::Desktop& real_;
    std::string dialogsFile_;
    std::string messagesFile_;
    std::string launchesFile_;
};

}  // namespace tavrin::app
