// The webview runtime shared by every window: one web context with the
// program's data folders, its private scheme and, for automated runs, the
// WebDriver hook-up.
#pragma once

#include <webkit2/webkit2.h>

#include "base/gobject_ptr.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace tavrin::embed {

struct RuntimeOptions {
    std::filesystem::path dataDir;   // local storage and the rest of the webview's profile
    std::filesystem::path cacheDir;
    bool automation = false;         // allow WebDriver to drive the program
};

class WebRuntime {
public:
    // `automationView` names the web view a WebDriver session takes over.
    WebRuntime(const RuntimeOptions& options, std::function<WebKitWebView*()> automationView);
    ~WebRuntime();
    WebRuntime(const WebRuntime&) = delete;
    WebRuntime& operator=(const WebRuntime&) = delete;

    // A new web view of this runtime with its own content manager (its own bridge channel).
    WebKitWebView* createWebView() const;

    bool automation() const { return automation_; }

private:
    static WebKitHardwareAccelerationPolicy hardwareAccelerationPolicy();
    using MemoryPressureSettingsPtr =
        std::unique_ptr<WebKitMemoryPressureSettings, decltype(&webkit_memory_pressure_settings_free)>;
    static MemoryPressureSettingsPtr memoryPressureSettings();
    static void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
    static WebKitWebView* onCreateAutomationView(WebKitAutomationSession*, gpointer self);

    GObjectPtr<WebKitWebsiteDataManager> dataManager_;
    GObjectPtr<WebKitWebContext> context_;
    bool automation_;
    std::function<WebKitWebView*()> automationView_;
    SignalConnection automationStarted_;
};

}  // namespace tavrin::embed
