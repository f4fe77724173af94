#include "app/color_scheme.h"

#include <gtk/gtk.h>

namespace tavrin::app {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";
constexpr guint32 kPreferDark = 1;

// Whether a session bus is there to connect to. Without one GLib would try to
// start one (autolaunch), which is not this program's business.
bool sessionBusRunning() {
    if (g_getenv("DBUS_SESSION_BUS_ADDRESS")) return true;
    GCharPtr socket(g_build_filename(g_get_user_runtime_dir(), "bus", nullptr));
    return g_file_test(socket.get(), G_FILE_TEST_EXISTS);
}

}  // namespace

ColorSchemeFollower::ColorSchemeFollower() : cancellable_(adopt(g_cancellable_new())) {
    if (!sessionBusRunning()) return;
    // Connected here on the UI thread: an asynchronous connect would register GIO
    // types on a worker thread, which can deadlock against class initialisation
    // running on this one.
    auto bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (bus) follow(std::move(bus));
}

ColorSchemeFollower::~ColorSchemeFollower() {
    g_cancellable_cancel(cancellable_.get());
    if (bus_ && subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

// `value` is the portal's number: 0 no preference, 1 dark, 2 light.
void ColorSchemeFollower::apply(GVariant* value) {
    if (!value) return;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {  // some portals box it twice
        g_autoptr(GVariant) inner = g_variant_get_variant(value);
        apply(inner);
        return;
    }
    if (!g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) return;
    const gboolean dark = g_variant_get_uint32(value) == kPreferDark;
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
}

void ColorSchemeFollower::follow(GObjectPtr<GDBusConnection> bus) {
    bus_ = std::move(bus);
    subscription_ = g_dbus_connection_signal_subscribe(bus_.get(), kPortalName, kSettingsInterface, "SettingChanged",
                                                       kPortalPath, kAppearance, G_DBUS_SIGNAL_FLAGS_NONE, onChanged,
                                                       this, nullptr);
    g_dbus_connection_call(bus_.get(), kPortalName, kPortalPath, kSettingsInterface, "Read",
                           g_variant_new("(ss)", kAppearance, kColorScheme), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, cancellable_.get(), onRead, this);
}

void ColorSchemeFollower::onRead(GObject* bus, GAsyncResult* result, gpointer) {
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    if (!reply) return;
    g_autoptr(GVariant) value = g_variant_get_child_value(reply, 0);
    apply(value);
}

void ColorSchemeFollower::onChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                    GVariant* parameters, gpointer) {
    const gchar* ns = nullptr;
    const gchar* key = nullptr;
    g_autoptr(GVariant) value = nullptr;
    g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
    if (g_strcmp0(ns, kAppearance) == 0 && g_strcmp0(key, kColorScheme) == 0) apply(value);
}

}  // namespace tavrin::app
