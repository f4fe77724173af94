/*
 * Turns httpFetch's JSON arguments into a net::FetchRequest, checking each option and rejecting
 * the call at the first bad one. readFetchRequest checks the positional shape first. It then reads
 * method, responseType, publicOnly and timeoutSeconds, then the headers, and only then the body.
 * The body comes last because readBody looks up, and may add or replace, a Content-Type among the
 * headers already set. Each helper returns either its result or a Problem string, so a failure
 * passes straight up as the rejection text.
 */
#include <algorithm>

#include <glib.h>

#include "bridge/fetch_request.h"

#include "bridge/args.h"
#include "bridge/bytes.h"
#include "net/form_body.h"

namespace tavrin::bridge {
namespace {

using net::FetchRequest;
using net::FilePart;
using net::FormField;
using net::Headers;
using net::ResponseType;

using Problem = std::string;

// Compares header names case-insensitively in ASCII. The length check comes first, so
// "Content-Type" matches "content-type" but not "Content-Types", whose first twelve bytes alone
// would compare equal.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// RFC 9110 token characters, for header names and methods.
bool isToken(std::string_view text) {
    // An empty text is never a token. Any byte outside ASCII letters, digits and these marks
    // rejects the whole text, so a space or any byte of a non-ASCII letter does.
    static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return g_ascii_isalnum(c) || extra.find(c) != std::string_view::npos;
    });
}

bool isHeaderValue(std::string_view text) {
    // The view is built with length 3 so that it holds the NUL too; a plain literal would stop
    // before it. CR, LF or NUL could end or split the header line, so any one of them rejects the
    // value.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Null headers give an empty list, and a header whose value is null is skipped. A non-string value
// is sent as its JSON text, so 5 becomes "5" and true becomes "true".
std::variant<Headers, Problem> readHeaders(const Json& headers) {
    Headers out;
    if (headers.is_null()) return out;
    if (!headers.is_object()) return Problem("invalid headers: expected a record of names and values");
    for (const auto& [name, value] : headers.items()) {
        if (value.is_null()) continue;
        std::string text = value.is_string() ? value.get<std::string>() : value.dump();
        if (!isToken(name)) return Problem("invalid header name: " + name);
        if (!isHeaderValue(text)) return Problem("invalid value of header " + name);
        out.emplace_back(name, text);
    }
    return out;
}

// A field needs a string name and a value key. A string value becomes a text field. An object with
// bytes becomes a file part whose mime and fileName are empty when absent or not strings. Anything
// else, such as a number, is rejected.
std::variant<FormField, Problem> readField(const Json& entry) {
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() || !entry.contains("value")) {
        return Problem("invalid form field: expected {name, value}");
    }
    FormField field{entry["name"].get<std::string>(), std::string()};
    const Json& value = entry["value"];
    if (value.is_string()) {
        field.value = value.get<std::string>();
        return field;
    }
    if (value.is_object() && value.contains("bytes")) {
        auto bytes = decodeBytes(value["bytes"]);
        if (!bytes) return Problem("invalid form field " + field.name + ": bytes must be a list of byte values");
        auto text = [&](const char* key) {
            return value.contains(key) && value[key].is_string() ? value[key].get<std::string>() : std::string();
        };
        field.value = FilePart{std::move(*bytes), text("mime"), text("fileName")};
        return field;
    }
    return Problem("invalid form field " + field.name + ": value must be a string or {bytes, mime, fileName}");
}

// Settles the body bytes and the Content-Type header that goes with them.
std::optional<Problem> readBody(const Json& body, FetchRequest& request) {
    // No body leaves request.body and the headers as they are.
    if (body.is_null()) return std::nullopt;
    auto contentType = std::find_if(request.headers.begin(), request.headers.end(),
                                    [](const auto& header) { return sameName(header.first, "Content-Type"); });
    bool hasContentType = contentType != request.headers.end();

    // The shapes are tried in the order text, bytes, form, so {text, bytes} is sent as text. A
    // Content-Type the caller gave is kept; a default is added only when none was given.
    if (body.is_object() && body.contains("text")) {
        if (!body["text"].is_string()) return Problem("invalid body: text must be a string");
        request.body = body["text"].get<std::string>();
        if (!hasContentType) request.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
        return std::nullopt;
    }
    // Raw bytes (an object put to storage), under the Content-Type the caller names.
    if (body.is_object() && body.contains("bytes")) {
        auto bytes = decodeBytes(body["bytes"]);
        if (!bytes) return Problem("invalid body: bytes must be a list of byte values");
        request.body = std::move(*bytes);
        if (!hasContentType) request.headers.emplace_back("Content-Type", "application/octet-stream");
        return std::nullopt;
    }
    if (!body.is_object() || !body.contains("form") || !body["form"].is_array()) {
        return Problem("invalid body: expected {form: [{name, value}]}, {text} or {bytes}");
    }

    // Every field is read before any encoding, so one bad entry rejects the whole body.
    std::vector<FormField> fields;
    for (const Json& entry : body["form"]) {
        auto field = readField(entry);
        if (auto* problem = std::get_if<Problem>(&field)) return *problem;
        fields.push_back(std::get<FormField>(std::move(field)));
    }

    // Only the exact value matches. "multipart/form-data; charset=utf-8", or the same words in
    // other case, goes on to URL encoding, where any file part is rejected.
    if (hasContentType && contentType->second == "multipart/form-data") {
        std::string boundary = net::chooseBoundary(fields);
        request.headers.erase(contentType);
        request.headers.emplace_back("Content-Type", net::multipartContentType(boundary));
        request.body = net::multipartBody(fields, boundary);
        return std::nullopt;
    }
    // A file part cannot be URL-encoded, so its presence is the only thing that stops a form from
    // going that way.
    for (const FormField& field : fields) {
        if (std::holds_alternative<FilePart>(field.value)) {
            return Problem("file part " + field.name + " needs the header Content-Type: multipart/form-data");
        }
    }
    if (!hasContentType) request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    request.body = net::urlEncodedBody(fields);
    return std::nullopt;
}

}  // namespace

// The first problem found ends the read and comes back as the variant's text alternative.
std::variant<net::FetchRequest, std::string> readFetchRequest(const Json& args) {
    static const ArgCheck check = positional(
        "httpFetch", {{"url", ArgType::String}, {"options", ArgType::Record, false}});
    if (auto problem = check(args)) return *problem;

    FetchRequest request;
    request.url = argAt(args, 0).get<std::string>();
    const Json& options = argAt(args, 1);
    // For a missing option this returns a reference to one static null. The reference therefore
    // stays valid after the lambda returns, and a missing option is handled exactly like one set
    // to null.
    auto option = [&](const char* key) -> const Json& {
        static const Json none;
        return options.is_object() && options.contains(key) ? options[key] : none;
    };

    if (const Json& method = option("method"); !method.is_null()) {
        if (!method.is_string() || !isToken(method.get<std::string>())) return Problem("invalid method");
        request.method = method.get<std::string>();
    }
    if (const Json& type = option("responseType"); !type.is_null()) {
        // A non-string responseType is shown as its JSON text in the rejection, e.g. 5 gives
        // "invalid responseType 5: ...".
        std::string name = type.is_string() ? type.get<std::string>() : type.dump();
        if (name == "json") request.responseType = ResponseType::Json;
        else if (name == "binary") request.responseType = ResponseType::Binary;
        else if (name == "text") request.responseType = ResponseType::Text;
        else return Problem("invalid responseType " + name + ": expected json, binary or text");
    }
    if (const Json& publicOnly = option("publicOnly"); !publicOnly.is_null()) {
        if (!publicOnly.is_boolean()) return Problem("invalid publicOnly: expected true or false");
        request.publicOnly = publicOnly.get<bool>();
    }
    if (const Json& seconds = option("timeoutSeconds"); !seconds.is_null()) {
        // Only whole seconds are accepted: 0 and 2.5 are rejected, 1 and 3600 are accepted.
        if (!seconds.is_number_integer() || seconds.get<long long>() < 1 || seconds.get<long long>() > 3600) {
            return Problem("invalid timeoutSeconds: expected a whole number from 1 to 3600");
        }
        request.deadline = std::chrono::seconds(seconds.get<long long>());
    }
    // The headers must be in the request before readBody runs. readBody searches them for the
    // caller's Content-Type and may replace it or add a default.
    auto headers = readHeaders(option("headers"));
    if (auto* problem = std::get_if<Problem>(&headers)) return *problem;
    request.headers = std::get<Headers>(std::move(headers));
    if (auto problem = readBody(option("body"), request)) return *problem;
    return request;
}

}  // namespace tavrin::bridge
