/*
 * Turns a finished HTTP response into the page's JSON record, decoding the body by the requested
 * response type, and builds the error texts that quote an address without its query.
 */
#include <glib.h>

#include "base/glib_handles.h"
#include "base/json_text.h"
#include "net/fetch.h"

namespace tavrin::net {
namespace {

std::string validUtf8(const std::string& text) {
    // Valid text is returned unchanged; otherwise g_utf8_make_valid replaces the bad byte
    // sequences, so the JSON library only ever receives valid UTF-8.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
    GCharPtr valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
    return valid.get();
}

bool isBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Lower-case names; a name received more than once gets its values joined by ", ".
Json headerRecord(const Headers& headers) {
    Json record = Json::object();
    for (const auto& [name, value] : headers) {
        GCharPtr lower(g_ascii_strdown(name.c_str(), -1));
        std::string key = validUtf8(lower.get());
        std::string text = validUtf8(value);
        if (record.contains(key)) {
            // Example: "Set-Cookie: a" followed by "set-cookie: b" gives "set-cookie": "a, b".
            record[key] = record[key].get<std::string>() + ", " + text;
        } else {
            record[key] = text;
        }
    }
    return record;
}

}  // namespace

std::string addressForMessages(const std::string& url) {
    return url.substr(0, url.find_first_of("?#"));
}

Result<Json> fetchResult(const FetchResponse& response, ResponseType type) {
    bool ok = response.status >= 200 && response.status <= 299;
    Json data;
    switch (type) {
    case ResponseType::Binary: {
        GCharPtr encoded(g_base64_encode(reinterpret_cast<const guchar*>(response.body.data()), response.body.size()));
        data = std::string(encoded.get());
        break;
    }
    case ResponseType::Text: data = validUtf8(response.body); break;
    case ResponseType::Json:
        // Nesting is checked on the raw text before parsing, and this applies to failed answers
        // too.
        if (exceedsJsonNesting(response.body)) {
            return Failed{"the response from " + addressForMessages(response.url) + " is nested more than " +
                                    std::to_string(kMaxJsonNesting) + " levels deep"};
        }
        if (ok && isBlank(response.body)) {
            data = Json::object();
        } else {
            // With allow_exceptions set to false, bad JSON yields a discarded value instead of
            // throwing.
            data = Json::parse(response.body, nullptr, false);
            if (data.is_discarded()) {
                if (ok) return Failed{"the response from " + addressForMessages(response.url) + " is not valid JSON"};
                // A non-2xx answer that is not JSON, such as an HTML error page, becomes its text.
                data = validUtf8(response.body);
            }
        }
        break;
    }
    Json record = Json::object();
    record["status"] = response.status;
    record["ok"] = ok;
    record["url"] = validUtf8(response.url);
    record["headers"] = headerRecord(response.headers);
    record["data"] = std::move(data);
    return record;
}

std::string tooLargeText(const std::string& url, std::size_t maxBytes) {
    // A limit of 64 << 20 prints as "64 MB", while 1000 prints as "1000 bytes".
    const bool wholeMegabytes = maxBytes % (1u << 20) == 0;
    return "the response from " + url + " is larger than " +
           (wholeMegabytes ? std::to_string(maxBytes >> 20) + " MB" : std::to_string(maxBytes) + " bytes");
}

std::string pastDeadlineText(const std::string& url, std::chrono::seconds deadline) {
    return "the response from " + url + " took longer than " + std::to_string(deadline.count()) + " seconds";
}

}  // namespace tavrin::net
