#include "app/application.h"

#include "app/about_window.h"
#include "app/export_window.h"
#include "app/main_window.h"
#include "app/startup_error.h"
#include "app/window_icon.h"
#include "base/app_info.h"
#include "base/guarded.h"

#include <chrono>
#include <system_error>

namespace tavrin::app {

namespace {

// How long the program waits, with no window left, for the web engine to finish.
constexpr std::chrono::milliseconds kEngineExitLimit{2000};
// How long the program waits at the end for the article to reach the disk.
constexpr std::chrono::milliseconds kArticleWriteLimit{10000};

// The folder of the real executable, which holds resources/ (the installed
// bin/tavrin is a link to it).
std::filesystem::path programDirectory() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw StartupError("cannot find the program's own location: " + error.message());
    return executable.parent_path();
}

}  // namespace

Application::Application(const LaunchOptions& options)
    : options_(options),
      dataDir_(std::filesystem::path(g_get_user_data_dir()) / kApplicationId),
      cacheDir_(std::filesystem::path(g_get_user_cache_dir()) / kApplicationId),
      programDir_(programDirectory()),
      gtkDesktop_(*this, clipboard_) {
    bridge::Desktop* desktop = &gtkDesktop_;
    if (options_.automation) {
        scriptedDesktop_ = std::make_unique<ScriptedDesktop>(gtkDesktop_);
        desktop = scriptedDesktop_.get();
    }
    // Creates the data directory, which the web runtime below keeps its profile in.
    bridge::BridgeConfig config{dataDir_, programDir_, kVersion};
    config.launchFile = options_.file;
    // Set only by the whole-program tests, which serve an article's web pictures from
    // loopback; nothing an article or a page can set reaches it.
    config.allowLoopbackPictures = g_strcmp0(g_getenv("TAVRIN_TEST_ALLOW_LOOPBACK_PICTURES"), "1") == 0;
    if (options_.exportJob) {
        exitStatus_ = 1;
        config.exportJob = options_.exportJob;
        config.exportJob->finished = [this](int status) {
            exitStatus_ = status;
            closeWindow(kExportLabel);
        };
    }
    bridge_ = std::make_unique<bridge::Bridge>(*desktop, std::move(config));

    const embed::RuntimeOptions runtimeOptions{dataDir_, cacheDir_, options_.automation};
    runtime_ = std::make_unique<embed::WebRuntime>(runtimeOptions, [this] {
        const auto main = windows_.find(kMainLabel);
        return main == windows_.end() ? nullptr : main->second->view();
    });
    icon_ = productIcon();
    gtk_window_set_default_icon(icon_.get());

    if (options_.exportJob) {
        openWindow(createExportWindow(*runtime_, *bridge_, [this] { windowClosed(kExportLabel); }));
    } else {
        openWindow(createMainWindow(*runtime_, *bridge_, icon_.get(), [this] { windowClosed(kMainLabel); }));
    }

    colorScheme_ = std::make_unique<ColorSchemeFollower>();
}

Application::~Application() {
    if (dropSource_) g_source_remove(dropSource_);
    exitWait_.reset();
    colorScheme_.reset();
    windows_.clear();
    closedWindows_.clear();
}

int Application::run() {
    if (!windows_.empty()) gtk_main();
    // The page's last words may still be on their way to the disk.
    if (!bridge_->finishWrites(kArticleWriteLimit)) g_warning("the article's last change could not be written in time");
    return exitStatus_;
}

GtkWindow* Application::window(const std::string& label) const {
    const auto found = windows_.find(label);
    return found == windows_.end() || !found->second->isOpen() ? nullptr : found->second->window();
}

void Application::closeWindow(const std::string& label) {
    const auto found = windows_.find(label);
    if (found != windows_.end()) found->second->close();
}

// The About window is opened only at the main window's request.
void Application::windowEvent(const std::string& label, const std::string& event) {
    if (label == kMainLabel && event == "open-about") openAbout();
}

void Application::openWindow(std::unique_ptr<AppWindow> window) {
    AppWindow& opened = *window;
    windows_[window->label()] = std::move(window);
    opened.show();
}

// At most one About window; asking again while it is open changes nothing.
void Application::openAbout() {
    if (windows_.count(kAboutLabel)) return;
    openWindow(createAboutWindow(*runtime_, *bridge_, icon_.get(), [this] { windowClosed(kAboutLabel); }));
}

void Application::windowClosed(const std::string& label) {
    const auto found = windows_.find(label);
    if (found == windows_.end()) return;
    // The window is still inside its own destroy signal; free it on the next turn.
    closedWindows_.push_back(std::move(found->second));
    windows_.erase(found);
    if (!dropSource_) dropSource_ = g_idle_add(dropClosedWindows, this);
}

gboolean Application::dropClosedWindows(gpointer data) {
    auto* self = static_cast<Application*>(data);
    self->dropSource_ = 0;
    self->closedWindows_.clear();
    if (self->windows_.empty()) self->exitOnceEngineIsDone();
    return G_SOURCE_REMOVE;
}

// Local storage reaches the disk in batches, committed when the engine closes
// the profile: a page's last change (the user's last words before closing the
// window) is saved only if the engine gets to do that before the program ends.
// Letting go of the runtime (the views are gone already) makes the engine close
// the profile and its network process commit and exit; the program waits for
// that, within a bound, so that a stuck helper cannot keep it running.
void Application::exitOnceEngineIsDone() {
    if (exitWait_) return;
    runtime_.reset();
    runGuarded("waiting for the web engine", [this] {
        exitWait_ = std::make_unique<ChildExitWait>(kEngineExitLimit, [] { gtk_main_quit(); });
    });
    if (!exitWait_) gtk_main_quit();
}

}  // namespace tavrin::app
