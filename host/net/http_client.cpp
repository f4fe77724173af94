// Sends page requests with libsoup. Each call gets its own session in the worker
// thread that runs it, so no session is shared between threads and a slow server
// holds up only its own request. The body is read piece by piece, so an answer
// past the size limit is dropped as soon as it gets there, and a timer cancels
// the request when its deadline passes.
#include <libsoup/soup.h>

#include <algorithm>
#include <array>
#include <memory>

#include "base/glib_error.h"
#include "base/glib_handles.h"
#include "net/cancel_timer.h"
#include "net/fetch.h"
#include "net/public_address.h"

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

struct ReadFailure {
    std::string text;
};

// The whole body of `stream`, or why it could not be had.
std::variant<std::string, ReadFailure> readBody(GInputStream* stream, GCancellable* cancellable,
                                                std::size_t maxBytes, const std::string& url) {
    std::string body;
    std::array<char, 64 * 1024> buffer{};
    for (;;) {
        GErrorPtr error;
        gssize count = g_input_stream_read(stream, buffer.data(), buffer.size(), cancellable, ErrorOut(error));
        if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
            return ReadFailure{"request timed out: " + url};
        }
        if (count < 0) return ReadFailure{errorText(error.get(), "request to " + url + " failed")};
        if (count == 0) return body;
        if (body.size() + static_cast<std::size_t>(count) > maxBytes) return ReadFailure{tooLargeText(url, maxBytes)};
        body.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

// A declared length past the limit is refused before any of the body is read.
bool declaresMoreThan(SoupMessage* message, std::size_t maxBytes) {
    SoupMessageHeaders* headers = soup_message_get_response_headers(message);
    if (soup_message_headers_get_encoding(headers) != SOUP_ENCODING_CONTENT_LENGTH) return false;
    return static_cast<std::size_t>(soup_message_headers_get_content_length(headers)) > maxBytes;
}

// Keeps a publicOnly request to the public internet. Where the system sends a request
// through a proxy, the connection reaches the proxy, so the host's name is resolved and
// judged instead; otherwise the address each connection reaches is judged, which holds
// however the name resolves from one moment to the next.
struct AddressGuard {
    bool allowLoopback = false;
    GCancellable* cancellable = nullptr;
    bool proxied = false;
    std::string refused;  // why the request was stopped; empty while it may go on

    void refuse(std::string why) {
        if (refused.empty()) refused = std::move(why);
        g_cancellable_cancel(cancellable);
    }

    bool allows(GInetAddress* address) const { return mayDownloadFrom(address, allowLoopback); }

    std::string refusal(const std::string& host, GInetAddress* address) const {
        GCharPtr text(g_inet_address_to_string(address));
        return "refused address " + host + ": " + text.get() + " is on this computer or a private network";
    }

    // Judges the next hop's host before anything is sent to it.
    void checkHop(GUri* uri) {
        const char* host = g_uri_get_host(uri);
        if (host == nullptr) return refuse("refused address: no host");
        GObjectPtr<GInetAddress> literal(g_inet_address_new_from_string(host));
        if (literal) {
            if (!allows(literal.get())) refuse(refusal(host, literal.get()));
            return;
        }
        GCharPtr text(g_uri_to_string(uri));
        g_auto(GStrv) proxies = g_proxy_resolver_lookup(g_proxy_resolver_get_default(), text.get(), cancellable, nullptr);
        proxied = proxies != nullptr && proxies[0] != nullptr && g_strcmp0(proxies[0], "direct://") != 0;
        if (!proxied) return;
        GErrorPtr error;
        std::unique_ptr<GList, decltype(&g_resolver_free_addresses)> addresses(
            g_resolver_lookup_by_name(g_resolver_get_default(), host, cancellable, ErrorOut(error)),
            &g_resolver_free_addresses);
        if (!addresses) return refuse(std::string("refused address ") + host + ": it cannot be resolved");
        for (GList* item = addresses.get(); item != nullptr; item = item->next) {
            auto* address = static_cast<GInetAddress*>(item->data);
            if (!allows(address)) return refuse(refusal(host, address));
        }
    }

    static void onNetworkEvent(SoupMessage* message, GSocketClientEvent event, GIOStream* connection, gpointer data) {
        auto* guard = static_cast<AddressGuard*>(data);
        if (event != G_SOCKET_CLIENT_CONNECTED || guard->proxied || !G_IS_SOCKET_CONNECTION(connection)) return;
        GObjectPtr<GSocketAddress> remote(
            g_socket_connection_get_remote_address(G_SOCKET_CONNECTION(connection), nullptr));
        if (!remote || !G_IS_INET_SOCKET_ADDRESS(remote.get())) return guard->refuse("refused address: unknown peer");
        GInetAddress* address = g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(remote.get()));
        if (!guard->allows(address)) {
            const char* host = g_uri_get_host(soup_message_get_uri(message));
            guard->refuse(guard->refusal(host == nullptr ? "" : host, address));
        }
    }

    static void onRestarted(SoupMessage* message, gpointer data) {
        static_cast<AddressGuard*>(data)->checkHop(soup_message_get_uri(message));
    }
};

}  // namespace

Result<Json> performFetch(const FetchRequest& request, const FetchLimits& limits) {
    const std::string address = addressForMessages(request.url);
    GErrorPtr error;
    GUri* parsed = g_uri_parse(request.url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), ErrorOut(error));
    std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(parsed, &g_uri_unref);
    // GLib's own text would quote the whole address, query included.
    if (!uri) return Failed{"invalid URL " + address};
    std::string scheme = g_uri_get_scheme(uri.get());
    if (g_ascii_strcasecmp(scheme.c_str(), "http") != 0 && g_ascii_strcasecmp(scheme.c_str(), "https") != 0) {
        return Failed{"unsupported URL " + address + ": only http and https are allowed"};
    }
    if (g_uri_get_host(uri.get()) == nullptr || *g_uri_get_host(uri.get()) == '\0') {
        return Failed{"invalid URL " + address + ": no host"};
    }

    auto seconds = static_cast<guint>(limits.timeout.count());
    GObjectPtr<SoupSession> session(
        soup_session_new_with_options("timeout", seconds, "idle-timeout", seconds, "user-agent", "Tavrin", nullptr));
    GObjectPtr<SoupMessage> message(soup_message_new_from_uri(request.method.c_str(), uri.get()));
    if (!message) return Failed{"invalid request to " + address};

    SoupMessageHeaders* headers = soup_message_get_request_headers(message.get());
    for (const auto& [name, value] : request.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    if (request.body) {
        GBytesPtr body(g_bytes_new(request.body->data(), request.body->size()));
        // The Content-Type header is already among the request headers.
        soup_message_set_request_body_from_bytes(message.get(), nullptr, body.get());
    }

    GObjectPtr<GCancellable> cancellable(g_cancellable_new());
    const std::chrono::seconds allowed = request.deadline ? std::min(*request.deadline, limits.deadline) : limits.deadline;
    CancelTimer deadline(cancellable.get(), allowed);
    AddressGuard guard{limits.allowLoopback, cancellable.get()};
    if (request.publicOnly) {
        guard.checkHop(uri.get());
        if (!guard.refused.empty()) return Failed{guard.refused};
        g_signal_connect(message.get(), "network-event", G_CALLBACK(AddressGuard::onNetworkEvent), &guard);
        g_signal_connect(message.get(), "restarted", G_CALLBACK(AddressGuard::onRestarted), &guard);
    }
    auto failed = [&](const GError* error) {
        if (!guard.refused.empty()) return Failed{guard.refused};
        if (deadline.fired()) return Failed{pastDeadlineText(address, allowed)};
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
            return Failed{"request timed out: " + address};
        }
        return Failed{errorText(error, "request to " + address + " failed")};
    };

    GObjectPtr<GInputStream> stream(
        soup_session_send(session.get(), message.get(), cancellable.get(), ErrorOut(error)));
    if (!stream) return failed(error.get());
    if (declaresMoreThan(message.get(), limits.maxBytes)) {
        return Failed{tooLargeText(address, limits.maxBytes)};
    }
    auto body = readBody(stream.get(), cancellable.get(), limits.maxBytes, address);
    g_input_stream_close(stream.get(), nullptr, nullptr);
    if (auto* problem = std::get_if<ReadFailure>(&body)) {
        if (!guard.refused.empty()) return Failed{guard.refused};
        if (deadline.fired()) return Failed{pastDeadlineText(address, allowed)};
        return Failed{problem->text};
    }

    FetchResponse response;
    response.status = static_cast<int>(soup_message_get_status(message.get()));
    response.url = uriText(soup_message_get_uri(message.get()));
    response.headers = responseHeaders(message.get());
    response.body = std::get<std::string>(std::move(body));
    return fetchResult(response, request.responseType);
}

}  // namespace tavrin::net
