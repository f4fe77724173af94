#include <glib.h>

#include "bridge/bytes.h"
#include "bridge/glib_handles.h"
#include "net/fetch.h"

namespace tavrin::net {
namespace {

std::string validUtf8(const std::string& text) {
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

Outcome fetchResult(const FetchResponse& response, ResponseType type) {
    bool ok = response.status >= 200 && response.status <= 299;
    Json data;
    switch (type) {
    case ResponseType::Binary: data = bridge::byteList(response.body); break;
    case ResponseType::Text: data = validUtf8(response.body); break;
    case ResponseType::Json:
        if (ok && isBlank(response.body)) {
            data = Json::object();
        } else {
            data = Json::parse(response.body, nullptr, false);
            if (data.is_discarded()) {
                if (ok) return Outcome::failure("the response from " + addressForMessages(response.url) + " is not valid JSON");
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
    return Outcome::success(std::move(record));
}

}  // namespace tavrin::net
