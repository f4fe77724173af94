// Makes the pages' light or dark appearance follow the desktop's choice.
#pragma once

#include <gio/gio.h>

#include "base/gobject_ptr.h"

namespace tavrin::app {

// Reads the desktop's colour-scheme preference from the settings portal and
// keeps GTK's dark-theme preference (which WebKit passes on to the pages as
// prefers-color-scheme) in step with it. Without a portal GTK's own settings
// stay in charge.
class ColorSchemeFollower {
public:
    ColorSchemeFollower();
    ~ColorSchemeFollower();
    ColorSchemeFollower(const ColorSchemeFollower&) = delete;
    ColorSchemeFollower& operator=(const ColorSchemeFollower&) = delete;

private:
    void follow(GObjectPtr<GDBusConnection> bus);
    static void onRead(GObject*, GAsyncResult*, gpointer self);
    static void onChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer self);
    static void apply(GVariant* value);

    GObjectPtr<GCancellable> cancellable_;
    GObjectPtr<GDBusConnection> bus_;
    guint subscription_ = 0;
};

}  // namespace tavrin::app
