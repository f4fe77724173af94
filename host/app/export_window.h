// The window of a command-line export run: the export page in a web view that is
// drawn off screen, so the pages lay out and paint as in a shown window while
// nothing appears on the desktop.
#pragma once

#include "app/app_window.h"
#include "bridge/bridge.h"
#include "embed/web_runtime.h"

#include <functional>
#include <memory>

namespace tavrin::app {

inline constexpr const char* kExportLabel = "export";

std::unique_ptr<AppWindow> createExportWindow(const embed::WebRuntime& runtime, bridge::Bridge& bridge,
                                              std::function<void()> closed);

}  // namespace tavrin::app
