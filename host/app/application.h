// The program: start-up, its windows and the services they share.
#pragma once

#include "app/app_window.h"
#include "app/child_exit_wait.h"
#include "app/clipboard_service.h"
#include "app/color_scheme.h"
#include "app/gtk_desktop.h"
#include "app/scripted_desktop.h"
#include "app/window_directory.h"
#include "bridge/bridge.h"
#include "embed/web_runtime.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::app {

struct LaunchOptions {
    bool automation = false;  // WebDriver may drive the program; dialogs are scripted
    std::string file;         // the Markdown file to open, as an absolute path; empty for none
    std::optional<bridge::ExportJob> exportJob;  // a command-line run with no window shown
};

class Application : public WindowDirectory {
public:
    // Performs the whole start-up; throws StartupError when the program cannot run.
    explicit Application(const LaunchOptions& options);
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Runs the event loop until the last window has closed and the web engine has
    // written out what the pages stored. Returns the exit status.
    int run();

    GtkWindow* window(const std::string& label) const override;
    void closeWindow(const std::string& label) override;
    void windowEvent(const std::string& label, const std::string& event) override;

private:
    void openWindow(std::unique_ptr<AppWindow> window);
    void openAbout();
    void windowClosed(const std::string& label);
    static gboolean dropClosedWindows(gpointer self);
    void exitOnceEngineIsDone();

    LaunchOptions options_;
    std::filesystem::path dataDir_;
    std::filesystem::path cacheDir_;
    std::filesystem::path programDir_;
    ClipboardService clipboard_;
    GtkDesktop gtkDesktop_;
    std::unique_ptr<ScriptedDesktop> scriptedDesktop_;
    std::unique_ptr<bridge::Bridge> bridge_;
    std::unique_ptr<embed::WebRuntime> runtime_;
    GObjectPtr<GdkPixbuf> icon_;
    std::map<std::string, std::unique_ptr<AppWindow>> windows_;
    std::vector<std::unique_ptr<AppWindow>> closedWindows_;
    std::unique_ptr<ColorSchemeFollower> colorScheme_;
    guint dropSource_ = 0;
    // An export run that ends without saying how ends as failed.
    int exitStatus_ = 0;
    std::unique_ptr<ChildExitWait> exitWait_;
};

}  // namespace tavrin::app
