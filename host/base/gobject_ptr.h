// Reference helpers and signal connections, on top of the owning handles, so
// that no code path has to remember an unref or a disconnect.
#pragma once

#include <glib-object.h>

#include "base/glib_handles.h"

#include <memory>
#include <utility>

namespace tavrin {

// GObjectPtr, GCharPtr, GErrorPtr and GBytesPtr come from glib_handles.h.

// Takes over a reference the caller already owns (a "transfer full" return value).
template <typename T>
GObjectPtr<T> adopt(T* object) noexcept {
    return GObjectPtr<T>(object);
}

// Adds a reference of our own (for "transfer none" values we want to keep).
template <typename T>
GObjectPtr<T> retain(T* object) noexcept {
    return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

// A shared owner, for references captured by copyable callbacks.
template <typename T>
std::shared_ptr<T> shareRef(T* object) {
    if (object) g_object_ref(object);
    return std::shared_ptr<T>(object, [](T* o) { if (o) g_object_unref(o); });
}

// A signal connection that is dropped with its owner.
class SignalConnection {
public:
    SignalConnection() = default;
    SignalConnection(gpointer instance, gulong id) : instance_(instance), id_(id) {
        if (instance_) g_object_add_weak_pointer(G_OBJECT(instance_), &instance_);
    }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    SignalConnection(SignalConnection&& other) noexcept { *this = std::move(other); }
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        if (this != &other) {
            disconnect();
            instance_ = std::exchange(other.instance_, nullptr);
            id_ = std::exchange(other.id_, 0);
            if (instance_) {
                g_object_remove_weak_pointer(G_OBJECT(instance_), &other.instance_);
                g_object_add_weak_pointer(G_OBJECT(instance_), &instance_);
            }
        }
        return *this;
    }
    ~SignalConnection() { disconnect(); }

    void disconnect() noexcept {
        if (instance_) {
            g_object_remove_weak_pointer(G_OBJECT(instance_), &instance_);
            if (id_) g_signal_handler_disconnect(instance_, id_);
        }
        instance_ = nullptr;
        id_ = 0;
    }

private:
    gpointer instance_ = nullptr;
    gulong id_ = 0;
};

// Connects a signal and returns the connection that undoes it.
template <typename Callback>
SignalConnection connectSignal(gpointer instance, const char* signal, Callback callback, gpointer data) {
    return SignalConnection(instance, g_signal_connect(instance, signal, G_CALLBACK(callback), data));
}

}  // namespace tavrin
