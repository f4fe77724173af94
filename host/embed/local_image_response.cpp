/*
 * Serves image files from the user's disk without blocking the UI thread. serveLocalImage turns
 * away any method but GET and HEAD with a 405. Otherwise it hands the path to a GTask whose worker
 * fills an ImageJob. finishJob then answers with the image (200) or a text refusal (404 or 403),
 * always under kImagePolicy.
 */
#include "embed/local_image_response.h"

#include "base/gobject_ptr.h"
#include "base/guarded.h"
#include "embed/scheme_handler.h"
#include "images/local_image.h"

#include <gio/gio.h>

#include <utility>
#include <variant>

namespace tavrin::embed {
namespace {

// An SVG opened as a document (rather than shown by an <img>) would otherwise run its
// scripts with the program's origin; sandboxed, it gets a unique origin and no scripts.
constexpr const char* kImagePolicy = "default-src 'none'; style-src 'unsafe-inline'; img-src data:; sandbox";

struct ImageJob {
    std::string path;
    std::variant<images::LocalImage, images::Refusal> result{images::Refusal{images::Refusal::Kind::NotFound, ""}};
};

void deleteJob(gpointer data) { delete static_cast<ImageJob*>(data); }

void readOnWorker(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<ImageJob*>(data);
    try {
        // Any exception from the read becomes a 403 carrying its message, so a throwing read still
        // answers the page.
        job->result = images::readLocalImage(job->path);
    } catch (const std::exception& error) {
        job->result = images::Refusal{images::Refusal::Kind::Forbidden, error.what()};
    }
    g_task_return_boolean(task, TRUE);
}

// The body keeps the bytes alive for as long as the engine reads them.
GBytesPtr bytesOf(std::string&& text) {
    // The string moves to the heap and the GBytes points into it, so the image is not copied
    // again; the free function deletes the string when the last reference to the bytes goes.
    auto* owned = new std::string(std::move(text));
    return GBytesPtr(g_bytes_new_with_free_func(owned->data(), owned->size(),
                                                [](gpointer data) { delete static_cast<std::string*>(data); }, owned));
}

void answer(WebKitURISchemeRequest* request, ImageJob& job) {
    if (auto* image = std::get_if<images::LocalImage>(&job.result)) {
        GBytesPtr body = bytesOf(std::move(image->bytes));
        finishSchemeRequest(request, body.get(), image->mediaType, 200, "OK", kImagePolicy);
        return;
    }
    const auto& refusal = std::get<images::Refusal>(job.result);
    GBytesPtr body = bytesOf(std::string(refusal.reason));
    // Only NotFound maps to 404; every other refusal kind answers 403.
    const bool missing = refusal.kind == images::Refusal::Kind::NotFound;
    finishSchemeRequest(request, body.get(), "text/plain; charset=utf-8", missing ? 404 : 403,
                        missing ? "Not Found" : "Forbidden", kImagePolicy);
}

void finishJob(GObject*, GAsyncResult* result, gpointer data) {
    // Takes over the reference g_object_ref added in serveLocalImage, which kept the request alive
    // while the worker read the file.
    GObjectPtr<WebKitURISchemeRequest> request(static_cast<WebKitURISchemeRequest*>(data));
    auto* job = static_cast<ImageJob*>(g_task_get_task_data(G_TASK(result)));
    runGuarded("answering a local image request", [&] { answer(request.get(), *job); });
}

}  // namespace

void serveLocalImage(WebKitURISchemeRequest* request, std::string path) {
    // Read-only: nothing but plain reads reaches the disk.
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    // A request with no method reported is let through as a read.
    if (method && g_strcmp0(method, "GET") != 0 && g_strcmp0(method, "HEAD") != 0) {
        GBytesPtr body(g_bytes_new_static("Method not allowed", 18));
        finishSchemeRequest(request, body.get(), "text/plain; charset=utf-8", 405, "Method Not Allowed",
                            kImagePolicy);
        return;
    }
    auto* job = new ImageJob{std::move(path)};
    GObjectPtr<GTask> task(g_task_new(nullptr, nullptr, finishJob, g_object_ref(request)));
    // From here the task owns the job: deleteJob frees it when the task is finalized, after
    // finishJob has used it.
    g_task_set_task_data(task.get(), job, deleteJob);
    g_task_run_in_thread(task.get(), readOnWorker);
}

}  // namespace tavrin::embed
