// The About window: a small fixed-size dialog-like window.
#pragma once

#include "app/app_window.h"

namespace tavrin::app {

std::unique_ptr<AppWindow> createAboutWindow(const embed::WebRuntime& runtime, bridge::Bridge& bridge, GdkPixbuf* icon,
                                             std::function<void()> closed);

}  // namespace tavrin::app
