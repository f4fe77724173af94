// The product icon every window carries.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "base/gobject_ptr.h"

namespace tavrin::app {

// The 128 x 128 RGBA product icon drawn from the embedded SVG; a plain tile in
// the product colour when the SVG cannot be drawn (no SVG loader installed).
GObjectPtr<GdkPixbuf> productIcon();

}  // namespace tavrin::app
