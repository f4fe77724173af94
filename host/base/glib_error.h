// The one place a GError becomes the text a page's promise rejects with.
#pragma once

#include <string>
#include <string_view>

#include <glib.h>

namespace tavrin {

// "<context>: <message>", or the message alone when there is no context. Timeouts
// read the same everywhere, whichever GLib layer reported them.
std::string errorText(const GError* error, std::string_view context = {});

}  // namespace tavrin
