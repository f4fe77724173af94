/*
 * Stands in for the real desktop during automated runs. File dialogs take their answers from a
 * queue file, message boxes and launched addresses are appended as JSON lines to record files, and
 * everything else is passed to the wrapped desktop. The paths are read from the environment once,
 * at construction. An unset variable gives an empty path: launches then go to the real desktop,
 * messages go unrecorded and every dialog answers as cancelled. Answers and closings are delivered
 * on an idle source, so callers always see them asynchronously.
 */
#include "app/scripted_desktop.h"

#include "base/guarded.h"

#include <glib.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

namespace tavrin::app {

namespace {

std::string fromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

void appendLine(const std::string& file, const bridge::Json& record) {
    // An empty path means recording is off; showMessage still schedules the closing.
    if (file.empty()) return;
    std::ofstream out(file, std::ios::app | std::ios::binary);
    // The replace handler writes invalid UTF-8 as substitution characters instead of throwing. An
    // indent of -1 keeps each record on one line.
    out << record.dump(-1, ' ', false, bridge::Json::error_handler_t::replace) << '\n';
}

// Answers are run on the next turn of the loop, as a real dialog would.
template <typename Callback>
void later(Callback callback) {
    // The callback is moved to the heap and handed to GLib. The destroy notify deletes it after
    // its single run, or when the source is removed first.
    auto* boxed = std::make_unique<Callback>(std::move(callback)).release();  // freed by the source
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            runGuarded("answering a scripted dialog", *static_cast<Callback*>(data));
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<Callback*>(data); });
}

}  // namespace

ScriptedDesktop::ScriptedDesktop(bridge::Desktop& real)
    : real_(real),
      dialogsFile_(fromEnvironment("TAVRIN_TEST_DIALOGS")),
      messagesFile_(fromEnvironment("TAVRIN_TEST_MESSAGES")),
      launchesFile_(fromEnvironment("TAVRIN_TEST_LAUNCHES")) {}

// Takes the first line off the answers file, so that a test may replace the
// queue at any time by rewriting the file.
std::optional<std::string> ScriptedDesktop::nextDialogAnswer() {
    if (dialogsFile_.empty()) return std::nullopt;
    std::vector<std::string> lines;
    {
        std::ifstream in(dialogsFile_, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            // Blank or whitespace-only lines are dropped, so they neither answer a dialog nor
            // count as a cancel.
            if (line.find_first_not_of(" \t\r") != std::string::npos) lines.push_back(line);
        }
    }
    if (lines.empty()) return std::nullopt;
    {
        // The rest of the queue is written back before parsing, so a malformed first line is used
        // up like any other answer.
        std::ofstream out(dialogsFile_, std::ios::trunc | std::ios::binary);
        for (size_t i = 1; i < lines.size(); ++i) out << lines[i] << '\n';
    }
    // With exceptions off, bad JSON yields a discarded value that fails is_object and reads as a
    // cancel. Example: {"path":"/tmp/a.md"} answers "/tmp/a.md"; {} cancels.
    const auto answer = bridge::Json::parse(lines.front(), nullptr, false);
    if (answer.is_object() && answer.contains("path") && answer["path"].is_string()) {
        return answer["path"].get<std::string>();
    }
    return std::nullopt;
}

void ScriptedDesktop::openFileDialog(const bridge::Caller&, const std::vector<bridge::FileFilter>&, bool,
                                     std::function<void(std::optional<std::string>)> done) {
    // The answer is taken from the queue at the call, not when the idle source runs.
    later([done = std::move(done), answer = nextDialogAnswer()] { done(answer); });
}

void ScriptedDesktop::saveFileDialog(const bridge::Caller&, const std::vector<bridge::FileFilter>&,
                                     const std::string&, std::function<void(std::optional<std::string>)> done) {
    later([done = std::move(done), answer = nextDialogAnswer()] { done(answer); });
}

void ScriptedDesktop::showMessage(const bridge::Caller&, const std::string& text, const std::string& title,
                                  std::function<void()> closed) {
    // An empty title is recorded as "Tavrin".
    appendLine(messagesFile_, {{"title", title.empty() ? "Tavrin" : title}, {"text", text}});
    later(std::move(closed));
}

std::string ScriptedDesktop::launchUri(const std::string& uri) {
    if (launchesFile_.empty()) return real_.launchUri(uri);
    appendLine(launchesFile_, {{"uri", uri}});
    // After recording, an empty string is returned and nothing is opened.
    return {};
}

}  // namespace tavrin::app
