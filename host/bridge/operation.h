// The contract between the page bridge's portable core and the platform shell.
//
// A page call arrives as an operation name plus a JSON list of arguments. The
// registry checks the arguments, runs the handler, and the handler answers exactly
// once through `Respond`, possibly later and from the UI thread (handlers that work
// on a worker thread hop back before responding). Everything that needs a window,
// a dialog or the display goes through `Desktop`, which the GTK shell implements;
// the rest of the bridge never includes a GTK or WebKit header.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json_text.h"
#include "base/result.h"

namespace tavrin::bridge {

using tavrin::Json;

// What a call ends in: a value for the page, or the text the page's promise rejects with.
struct Outcome {
    bool ok = true;
    Json value;
    std::string error;
    // The value already written as JSON text. Work done on a worker thread writes
    // it there, so a large answer costs the UI thread no serialising.
    std::optional<std::string> text;

    static Outcome success(Json value = nullptr) { return {true, std::move(value), {}, std::nullopt}; }
    static Outcome failure(std::string text) { return {false, nullptr, std::move(text), std::nullopt}; }
};

using Respond = std::function<void(Outcome)>;

// A lower layer's result (database, HTTP, credential store) as the page's answer.
inline Outcome toOutcome(Result<Json> result) {
    if (auto* failed = std::get_if<Failed>(&result)) return Outcome::failure(std::move(failed->text));
    return Outcome::success(std::get<Json>(std::move(result)));
}

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot
};

// The window a call came from; the shell gives each of its windows an id.
struct Caller {
    std::string window;  // "main" or "about"
};

// Everything the bridge needs from the desktop. Implemented by the GTK shell on the
// UI thread; every callback is invoked exactly once on the UI thread.
// A clipboard text read for the page is bounded: a link target or a short text is all
// a page asks for.
inline constexpr std::size_t kClipboardTextLimit = 1u << 20;

class Desktop {
public:
    virtual ~Desktop() = default;

    // nullopt when the user cancels.
    virtual void openFileDialog(const Caller&, const std::vector<FileFilter>&, bool multiple,
                                std::function<void(std::optional<std::string>)> done) = 0;
    virtual void saveFileDialog(const Caller&, const std::vector<FileFilter>&, const std::string& suggestedName,
                                std::function<void(std::optional<std::string>)> done) = 0;
    virtual void showMessage(const Caller&, const std::string& text, const std::string& title,
                             std::function<void()> closed) = 0;

    virtual void minimizeWindow(const Caller&) = 0;
    virtual void toggleMaximizeWindow(const Caller&) = 0;
    virtual void closeWindow(const Caller&) = 0;
    virtual void emitWindowEvent(const Caller&, const std::string& event) = 0;

    // Returns an error text, or empty on success.
    virtual std::string writeHtmlToClipboard(const std::string& html) = 0;
    virtual std::string writeTextToClipboard(const std::string& text) = 0;
    // The clipboard's plain text, or nullopt when it holds none (or more than
    // kClipboardTextLimit bytes).
    virtual void readClipboardText(std::function<void(std::optional<std::string>)> done) = 0;
    // Hands an already-checked address to the system's default handler; empty on success.
    virtual std::string launchUri(const std::string& uri) = 0;

    virtual void setWindowTitle(const Caller&, const std::string& title) = 0;

    // Prints the caller window's page, as its print style sheet lays it out, into a
    // PDF file at `path` with no dialog; `paper` is "a4" or "letter". `done` gets an
    // error text, empty on success.
    virtual void printToPdf(const Caller&, const std::string& path, const std::string& paper,
                            std::function<void(std::string)> done) {
        (void)path;
        (void)paper;
        done("printing is not available here");
    }

    // Watches one file for the caller's window (a later watch of another path ends
    // this one) and reports, once, the first thing that happens to it since the
    // last report: "changed" (written, or replaced by another file), "deleted"
    // (removed or moved away), or "stopped" when a later watch takes this one's place.
    virtual void watchFile(const Caller&, const std::string& path, std::function<void(std::string)> happened) = 0;

    // The desktop's list of recently used files, which other programs share.
    virtual void addRecentFile(const std::string& path) = 0;
    virtual void removeRecentFile(const std::string& path) = 0;
    // Absolute paths of the most recent Markdown files, newest first, at most `limit`.
    virtual std::vector<std::string> recentMarkdownFiles(std::size_t limit) = 0;
};

}  // namespace tavrin::bridge
