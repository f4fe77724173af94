// Owning handles for the GLib types the host passes around. Every GObject,
// GError, GBytes and g_malloc'd string is held by one of these, so no code path
// (early return or exception) can leak one or release it twice.
#pragma once

#include <memory>

#include <glib-object.h>

namespace tavrin {

struct GObjectUnref {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
struct GErrorFree {
    void operator()(GError* error) const noexcept { g_error_free(error); }
};
struct GFree {
    void operator()(gpointer memory) const noexcept { g_free(memory); }
};
struct GBytesUnref {
    void operator()(GBytes* bytes) const noexcept { g_bytes_unref(bytes); }
};
struct GMainContextUnref {
    void operator()(GMainContext* context) const noexcept { g_main_context_unref(context); }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GCharPtr = std::unique_ptr<gchar, GFree>;
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;
using GMainContextPtr = std::unique_ptr<GMainContext, GMainContextUnref>;

// Lets a C function fill a `GError**` out-parameter straight into a GErrorPtr:
//   GErrorPtr error;  g_file_get_contents(path, &data, &size, ErrorOut(error));
class ErrorOut {
public:
    explicit ErrorOut(GErrorPtr& owner) : owner_(owner) {}
    ~ErrorOut() { owner_.reset(raw_); }
    ErrorOut(const ErrorOut&) = delete;
    ErrorOut& operator=(const ErrorOut&) = delete;
    operator GError**() noexcept { return &raw_; }

private:
    GErrorPtr& owner_;
    GError* raw_ = nullptr;
};

}  // namespace tavrin
