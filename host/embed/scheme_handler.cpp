/*
 * Answers every request of the private scheme on a web context. serve sends another host, or an
 * address that does not parse, to a 404. Paths naming a local image go to serveLocalImage, which
 * finishes later, and any other path is looked up in the embedded asset table. finishSchemeRequest
 * builds each response with headers that keep pages to their policy.
 */
#include "embed/scheme_handler.h"

#include "assets/asset_table.h"
#include "base/app_info.h"
#include "base/gobject_ptr.h"
#include "embed/local_image_response.h"
#include "images/local_image.h"

#include <libsoup/soup.h>

#include <string>

namespace tavrin::embed {

// Scripts, styles, fonts and fetches stay on the program's origin, forms go nowhere and base
// elements are refused; only images may also come from http and https.
const char* const kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob: http: https:; font-src 'self' data:; connect-src 'self'; "
    "object-src 'none'; frame-src 'self'; base-uri 'none'; form-action 'none'";

namespace {

SoupMessageHeaders* responseHeaders(const std::string& contentType, const char* policy) {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", contentType.c_str());
    soup_message_headers_replace(headers, "Content-Security-Policy", policy);
    soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_replace(headers, "Cache-Control", "no-cache");
    return headers;
}

}  // namespace

void finishSchemeRequest(WebKitURISchemeRequest* request, GBytes* body, const std::string& contentType, int status,
                         const char* reason, const char* policy) {
    auto stream = adopt(g_memory_input_stream_new_from_bytes(body));
    auto response = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body))));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), reason);
    // The MIME type without parameters; the charset travels in the header.
    const std::string mime = contentType.substr(0, contentType.find(';'));
    webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), responseHeaders(contentType, policy));
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

namespace {

void notFound(WebKitURISchemeRequest* request) {
    static constexpr char kText[] = "Not found";
    // The size leaves out the terminating NUL, so the body is the 9 bytes of the text.
    g_autoptr(GBytes) body = g_bytes_new_static(kText, sizeof kText - 1);
    finishSchemeRequest(request, body, "text/plain; charset=utf-8", 404, "Not Found");
}

// Answers one request; every path ends in exactly one finish call.
void serve(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    g_autoptr(GUri) parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    const bool ours = parsed && g_strcmp0(g_uri_get_host(parsed), "localhost") == 0;
    // With no parse the path is empty and ours is false, so the request ends in the 404 below.
    const std::string path = parsed ? g_uri_get_path(parsed) : "";
    if (!ours) {
        notFound(request);
        return;
    }
    if (auto image = images::localImagePath(path)) {
        serveLocalImage(request, std::move(*image));
        return;
    }
    const auto asset = assets::lookupAsset(path);
    if (!asset) {
        notFound(request);
        return;
    }
    finishSchemeRequest(request, asset->bytes.get(), asset->contentType, 200, "OK");
}

void onRequest(WebKitURISchemeRequest* request, gpointer) {
    // A throw from serve finishes the request with an I/O error carrying its message, so the
    // engine still gets an answer.
    try {
        serve(request);
    } catch (const std::exception& error) {
        GErrorPtr failure(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, error.what()));
        webkit_uri_scheme_request_finish_error(request, failure.get());
    }
}

}  // namespace

void registerAssetScheme(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, kScheme, onRequest, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Marked secure, the scheme's pages are treated as a secure context like https ones; marked
    // CORS-enabled, its resources can be fetched with CORS.
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

}  // namespace tavrin::embed
