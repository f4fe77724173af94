// Sends page requests with libsoup. Each call gets its own session in the worker
// thread that runs it, so no session is shared between threads and a slow server
// holds up only its own request.
#include <libsoup/soup.h>

#include "bridge/glib_error.h"
#include "bridge/glib_handles.h"
#include "net/fetch.h"

namespace tavrin::net {
namespace {

Headers responseHeaders(SoupMessage* message) {
    Headers headers;
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, soup_message_get_response_headers(message));
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) headers.emplace_back(name, value);
    return headers;
}

std::string uriText(GUri* uri) {
    if (uri == nullptr) return {};
    GCharPtr text(g_uri_to_string(uri));
    return text.get();
}

}  // namespace

Outcome performFetch(const FetchRequest& request, std::chrono::seconds timeout) {
    const std::string address = addressForMessages(request.url);
    GErrorPtr error;
    GUri* parsed = g_uri_parse(request.url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), ErrorOut(error));
    std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(parsed, &g_uri_unref);
    // GLib's own text would quote the whole address, query included.
    if (!uri) return Outcome::failure("invalid URL " + address);
    std::string scheme = g_uri_get_scheme(uri.get());
    if (g_ascii_strcasecmp(scheme.c_str(), "http") != 0 && g_ascii_strcasecmp(scheme.c_str(), "https") != 0) {
        return Outcome::failure("unsupported URL " + address + ": only http and https are allowed");
    }
    if (g_uri_get_host(uri.get()) == nullptr || *g_uri_get_host(uri.get()) == '\0') {
        return Outcome::failure("invalid URL " + address + ": no host");
    }

    auto seconds = static_cast<guint>(timeout.count());
    GObjectPtr<SoupSession> session(
        soup_session_new_with_options("timeout", seconds, "idle-timeout", seconds, "user-agent", "Tavrin", nullptr));
    GObjectPtr<SoupMessage> message(soup_message_new_from_uri(request.method.c_str(), uri.get()));
    if (!message) return Outcome::failure("invalid request to " + address);

    SoupMessageHeaders* headers = soup_message_get_request_headers(message.get());
    for (const auto& [name, value] : request.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    if (request.body) {
        GBytesPtr body(g_bytes_new(request.body->data(), request.body->size()));
        // The Content-Type header is already among the request headers.
        soup_message_set_request_body_from_bytes(message.get(), nullptr, body.get());
    }

    GBytesPtr body(soup_session_send_and_read(session.get(), message.get(), nullptr, ErrorOut(error)));
    if (!body) {
        if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
            return Outcome::failure("request timed out: " + address);
        }
        return Outcome::failure(errorText(error.get(), "request to " + address + " failed"));
    }

    FetchResponse response;
    response.status = static_cast<int>(soup_message_get_status(message.get()));
    response.url = uriText(soup_message_get_uri(message.get()));
    response.headers = responseHeaders(message.get());
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(body.get(), &size));
    response.body.assign(data == nullptr ? "" : data, size);
    return fetchResult(response, request.responseType);
}

}  // namespace tavrin::net
