// Runs a callback from inside a GLib signal or source, where no exception may pass.
#pragma once

#include <glib.h>

#include <exception>

namespace tavrin {

template <typename Callback>
void runGuarded(const char* where, Callback&& callback) noexcept {
    try {
        callback();
    } catch (const std::exception& error) {
        g_critical("%s failed: %s", where, error.what());
    } catch (...) {
        g_critical("%s failed", where);
    }
}

}  // namespace tavrin
