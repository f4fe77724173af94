/*
 * Loads the product icon from the compiled-in SVG resource at 128 pixels square. On failure it
 * logs a warning and returns a tile of one solid colour at the same size.
 */
#include "app/window_icon.h"

#include <glib.h>

namespace tavrin::app {

namespace {

constexpr int kIconSize = 128;
constexpr guint32 kFallbackColour = 0x2f7bf5ff;  // RGBA
constexpr const char* kIconResource = "/com/korvix/Tavrin/web/icon/tavrin.svg";

}  // namespace

GObjectPtr<GdkPixbuf> productIcon() {
    GError* raw = nullptr;
    // TRUE keeps the aspect ratio inside the 128 x 128 box.
    auto icon = adopt(gdk_pixbuf_new_from_resource_at_scale(kIconResource, kIconSize, kIconSize, TRUE, &raw));
    // The error is owned at once, so it is freed whether or not the icon loaded.
    GErrorPtr error(raw);
    if (icon) return icon;
    g_warning("product icon unavailable (%s); using a plain tile", error ? error->message : "unknown error");
    auto tile = adopt(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, kIconSize, kIconSize));
    // gdk_pixbuf_new returns null when memory runs out; the caller then gets a null handle.
    if (tile) gdk_pixbuf_fill(tile.get(), kFallbackColour);
    return tile;
}

}  // namespace tavrin::app
