#include "test_support.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <glib.h>

#include "base/glib_handles.h"

namespace tavrin::test {

TempDir::TempDir() {
    GCharPtr dir(g_dir_make_tmp("tavrin-test-XXXXXX", nullptr));
    if (!dir) throw std::runtime_error("cannot make a temporary directory");
    path_ = std::filesystem::canonical(dir.get());
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::filesystem::path& path, const std::string& contents) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<std::string> FakeDesktop::nextAnswer() {
    if (dialogAnswers.empty()) return std::nullopt;
    auto answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    return answer;
}

void FakeDesktop::openFileDialog(const bridge::Caller& caller, const std::vector<bridge::FileFilter>& filters,
                                 bool multiple, std::function<void(std::optional<std::string>)> done) {
    std::string extensions;
    for (const auto& filter : filters) {
        extensions += filter.name + ":";
        for (const auto& extension : filter.extensions) extensions += extension + ",";
    }
    calls.push_back("open " + caller.window + " " + extensions + (multiple ? " multiple" : ""));
    done(nextAnswer());
}

void FakeDesktop::saveFileDialog(const bridge::Caller& caller, const std::vector<bridge::FileFilter>&,
                                 const std::string& suggestedName,
                                 std::function<void(std::optional<std::string>)> done) {
    calls.push_back("save " + caller.window + " " + suggestedName);
    done(nextAnswer());
}

void FakeDesktop::showMessage(const bridge::Caller& caller, const std::string& text, const std::string& title,
                              std::function<void()> closed) {
    calls.push_back("message " + caller.window + " " + title + ": " + text);
    // A real message box answers later, from the main loop.
    auto* pending = new std::function<void()>(std::move(closed));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        pending, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void FakeDesktop::minimizeWindow(const bridge::Caller& caller) { calls.push_back("minimize " + caller.window); }
void FakeDesktop::toggleMaximizeWindow(const bridge::Caller& caller) { calls.push_back("maximize " + caller.window); }
void FakeDesktop::closeWindow(const bridge::Caller& caller) { calls.push_back("close " + caller.window); }
void FakeDesktop::emitWindowEvent(const bridge::Caller& caller, const std::string& event) {
    calls.push_back("event " + caller.window + " " + event);
}
std::string FakeDesktop::writeHtmlToClipboard(const std::string& html) {
    clipboardHtml = html;
    return {};
}
std::string FakeDesktop::writeTextToClipboard(const std::string& text) {
    clipboardText = text;
    return {};
}
void FakeDesktop::readClipboardText(std::function<void(std::optional<std::string>)> done) {
    if (clipboardText.empty()) done(std::nullopt);
    else done(clipboardText);
}
std::string FakeDesktop::launchUri(const std::string& uri) {
    launched.push_back(uri);
    return {};
}

void FakeDesktop::setWindowTitle(const bridge::Caller& caller, const std::string& title) {
    calls.push_back("title " + caller.window + " " + title);
}
void FakeDesktop::watchFile(const bridge::Caller& caller, const std::string& path,
                            std::function<void(std::string)> happened) {
    calls.push_back("watch " + caller.window + " " + path);
    if (watcher) watcher("stopped");
    watcher = std::move(happened);
}
void FakeDesktop::addRecentFile(const std::string& path) {
    std::erase(recent, path);
    recent.insert(recent.begin(), path);
}
void FakeDesktop::removeRecentFile(const std::string& path) { std::erase(recent, path); }
std::vector<std::string> FakeDesktop::recentMarkdownFiles(std::size_t limit) {
    return {recent.begin(), recent.begin() + static_cast<std::ptrdiff_t>(std::min(limit, recent.size()))};
}

void runUntil(const std::function<bool()>& done) {
    gint64 giveUp = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < giveUp) g_main_context_iteration(nullptr, TRUE);
}

Outcome callBridge(bridge::Bridge& bridge, const std::string& op, const Json& args, const std::string& window) {
    std::optional<Outcome> answer;
    int answers = 0;
    auto caller = std::this_thread::get_id();
    bool onCallerThread = true;
    bridge.call(bridge::Caller{window}, op, args, [&](Outcome outcome) {
        ++answers;
        onCallerThread = onCallerThread && std::this_thread::get_id() == caller;
        answer = std::move(outcome);
    });
    runUntil([&] { return answer.has_value(); });
    // Let any stray second answer show itself.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(answers, 1) << op;
    EXPECT_TRUE(onCallerThread) << op << " answered on another thread";
    if (!answer) return Outcome::failure("no answer from " + op);
    return *answer;
}

std::string describe(const Outcome& outcome) {
    return outcome.ok ? outcome.value.dump() : "rejected: " + outcome.error;
}

}  // namespace tavrin::test
