#include "embed/web_runtime.h"

#include "base/app_info.h"
#include "embed/scheme_handler.h"

#include <stdexcept>

namespace tavrin::embed {

WebRuntime::WebRuntime(const RuntimeOptions& options, std::function<WebKitWebView*()> automationView)
    : automation_(options.automation), automationView_(std::move(automationView)) {
    dataManager_ = adopt(webkit_website_data_manager_new("base-data-directory", options.dataDir.c_str(),
                                                         "base-cache-directory", options.cacheDir.c_str(),
                                                         nullptr));
    const MemoryPressureSettingsPtr memoryPressure = memoryPressureSettings();
    context_ = adopt(WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT,
                                                     "website-data-manager", dataManager_.get(),
                                                     "memory-pressure-settings", memoryPressure.get(),
                                                     nullptr)));
    if (!context_) throw std::runtime_error("the webview runtime could not be created");

    webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    registerAssetScheme(context_.get());

    if (automation_) {
        webkit_web_context_set_automation_allowed(context_.get(), TRUE);
        automationStarted_ = connectSignal(context_.get(), "automation-started", onAutomationStarted, this);
    }
}

WebRuntime::~WebRuntime() = default;

// Typing replaces a few blocks of the preview at every render, and what the replaced
// blocks held waits for the engine's next full garbage collection, which a typing session
// may not bring for thousands of renders: the web process grew by some 100 MB per 1,000
// renders before it levelled off. Above kStrictMemoryMB of its own memory the engine now
// collects garbage, drops compiled code and empties its caches. It looks every
// kMemoryCheckSeconds; a long article keeps the process above that line, and then every
// look costs a recompile, which is why it looks no more often. It never kills the process.
WebRuntime::MemoryPressureSettingsPtr WebRuntime::memoryPressureSettings() {
    constexpr guint kMemoryLimitMB = 320;
    constexpr double kStrictMemoryMB = 160;
    // The engine wants a lighter step below the strict one. It only empties caches,
    // which measured did little against the growth, so it starts just below.
    constexpr double kConservativeMemoryMB = 156;
    constexpr double kMemoryCheckSeconds = 15;
    MemoryPressureSettingsPtr settings(webkit_memory_pressure_settings_new(), &webkit_memory_pressure_settings_free);
    webkit_memory_pressure_settings_set_memory_limit(settings.get(), kMemoryLimitMB);
    webkit_memory_pressure_settings_set_conservative_threshold(settings.get(), kConservativeMemoryMB / kMemoryLimitMB);
    webkit_memory_pressure_settings_set_strict_threshold(settings.get(), kStrictMemoryMB / kMemoryLimitMB);
    webkit_memory_pressure_settings_set_kill_threshold(settings.get(), 0);
    webkit_memory_pressure_settings_set_poll_interval(settings.get(), kMemoryCheckSeconds);
    return settings;
}

// The pages are text and pictures, painted where they change. Composited on the GPU,
// every frame also goes through GL, which on a machine without a GPU driver (software
// GL, a virtual machine) costs a keystroke in the preview 100 ms and more; painted on
// the CPU it costs a few. TAVRIN_HARDWARE_ACCELERATION=always turns compositing on.
WebKitHardwareAccelerationPolicy WebRuntime::hardwareAccelerationPolicy() {
    const char* wanted = g_getenv("TAVRIN_HARDWARE_ACCELERATION");
    if (wanted != nullptr && g_strcmp0(wanted, "always") == 0) return WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
    return WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

WebKitWebView* WebRuntime::createWebView() const {
    auto contentManager = adopt(webkit_user_content_manager_new());
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
                                              "web-context", context_.get(),
                                              "user-content-manager", contentManager.get(),
                                              "is-controlled-by-automation", automation_ ? TRUE : FALSE,
                                              nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_hardware_acceleration_policy(settings, hardwareAccelerationPolicy());
    // Page console output helps when a test run fails; it never carries secrets.
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, automation_ ? TRUE : FALSE);
    return view;
}

void WebRuntime::onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
    webkit_application_info_set_name(info, kProductName);
    webkit_application_info_set_version(info, kVersionMajor, kVersionMinor, kVersionMicro);
    webkit_automation_session_set_application_info(session, info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(onCreateAutomationView), self);
}

// The session drives the main window rather than opening a browser tab.
WebKitWebView* WebRuntime::onCreateAutomationView(WebKitAutomationSession*, gpointer self) {
    return static_cast<WebRuntime*>(self)->automationView_();
}

}  // namespace tavrin::embed
