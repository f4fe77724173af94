// The main window: frameless and transparent, the page draws its own title bar.
#pragma once

#include "app/app_window.h"

namespace tavrin::app {

std::unique_ptr<AppWindow> createMainWindow(const embed::WebRuntime& runtime, bridge::Bridge& bridge, GdkPixbuf* icon,
                                            std::function<void()> closed);

}  // namespace tavrin::app
