// How the desktop services find the program's windows by label.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace tavrin::app {

class WindowDirectory {
public:
    virtual ~WindowDirectory() = default;

    // The window with this label, or nullptr when it is not (or no longer) open.
    virtual GtkWindow* window(const std::string& label) const = 0;

    // Closes the window once the answers already sent to its page have arrived
    // there, so the page's own call to close it is answered first.
    virtual void closeWindow(const std::string& label) = 0;

    // A page asked its own window to fire `event`.
    virtual void windowEvent(const std::string& label, const std::string& event) = 0;
};

}  // namespace tavrin::app
