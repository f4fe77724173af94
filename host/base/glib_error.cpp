/*
 * Turns a GError into one line of text with an optional context prefix. A missing error or empty
 * message becomes "unknown error", and any GIO timeout becomes "timed out".
 */
#include "base/glib_error.h"

#include <gio/gio.h>

namespace tavrin {

std::string errorText(const GError* error, std::string_view context) {
    std::string message;
    if (error == nullptr) {
        message = "unknown error";
    } else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
        message = "timed out";
    } else if (error->message != nullptr && *error->message != '\0') {
        message = error->message;
    } else {
        message = "unknown error";
    }
    if (context.empty()) return message;
    // Example: context "reading" with a timeout gives "reading: timed out".
    return std::string(context) + ": " + message;
}

}  // namespace tavrin
