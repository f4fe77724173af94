// The desktop services the bridge needs, done with GTK on the UI thread.
#pragma once

#include "app/clipboard_service.h"
#include "app/file_watch.h"
#include "app/window_directory.h"
#include "bridge/operation.h"

namespace tavrin::app {

// Window-scoped calls do nothing, or report an error text, when the caller's window label matches
// no window.
class GtkDesktop : public bridge::Desktop {
public:
    // Only references are kept: the window directory and clipboard service must outlive this
    // desktop.
    GtkDesktop(WindowDirectory& windows, ClipboardService& clipboard) : windows_(windows), clipboard_(clipboard) {}

    // multiple is accepted for the interface, but only one file can be chosen.
    void openFileDialog(const bridge::Caller&, const std::vector<bridge::FileFilter>&, bool multiple,
                        std::function<void(std::optional<std::string>)> done) override;
    void saveFileDialog(const bridge::Caller&, const std::vector<bridge::FileFilter>&,
                        const std::string& suggestedName,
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
    void printToPdf(const bridge::Caller&, const std::string& path, const std::string& paper,
                    std::function<void(std::string)> done) override;
    // happened receives "changed", "deleted", or "stopped" when a later ask replaces this one.
    void watchFile(const bridge::Caller&, const std::string& path, std::function<void(std::string)> happened) override;
    void addRecentFile(const std::string& path) override;
    void removeRecentFile(const std::string& path) override;
    std::vector<std::string> recentMarkdownFiles(std::size_t limit) override;

private:
    WindowDirectory& windows_;
    ClipboardService& clipboard_;
    // Owned here, so every file monitor stops when this desktop is destroyed.
    FileWatches watches_;
};

}  // namespace tavrin::app
