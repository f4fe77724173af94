// The page's HTTP client: what a request looks like once its arguments are read,
// and how a response becomes the record the page receives.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/json_text.h"
#include "base/result.h"

namespace tavrin::net {

using tavrin::Failed;
using tavrin::Json;
using tavrin::Result;
using Headers = std::vector<std::pair<std::string, std::string>>;

enum class ResponseType { Json, Binary, Text };

struct FetchRequest {
    std::string url;
    std::string method = "GET";
    Headers headers;                  // as sent, after the form body has settled Content-Type
    std::optional<std::string> body;  // bytes on the wire
    ResponseType responseType = ResponseType::Json;
    // A picture an article names: connected to only on the public internet, checked on
    // the address each connection reaches, after every redirect (see public_address.h).
    bool publicOnly = false;
    // A shorter deadline than the limits' for this request.
    std::optional<std::chrono::seconds> deadline;
};

struct FetchResponse {
    int status = 0;
    std::string url;  // after redirects
    Headers headers;  // as received, repeated names included
    std::string body;
};

// What one request may cost. A server answers within `timeout` at each step
// (connecting, each read or write), finishes within `deadline` in all, and sends
// at most `maxBytes` of body: a trickling or endless answer ends with a clear text.
struct FetchLimits {
    std::chrono::seconds timeout{30};
    std::chrono::seconds deadline{120};
    std::size_t maxBytes = 64u << 20;  // far above any image a writer uploads
    bool allowLoopback = false;        // for publicOnly requests; set by tests only
};

// The page's record {status, ok, url, headers, data}, or the rejection for a 2xx
// answer whose body is not the JSON the page asked for, or JSON nested deeper
// than the bridge accepts.
//
// `data` by response type: JSON parsed (an empty 2xx body gives {}; a failed
// answer that is not JSON keeps its text); text as UTF-8 text; binary as the
// Base64 text of the bytes (standard alphabet, padded), which the page's bridge
// object turns into a Uint8Array before the page sees it. A list of byte values
// would cost the page seconds and gigabytes for an image of a few megabytes.
Result<Json> fetchResult(const FetchResponse& response, ResponseType type);

// `url` as error texts may quote it: without its query and fragment, which can carry
// secrets (API keys and tokens travel in queries).
std::string addressForMessages(const std::string& url);

// Sends the request and waits for the whole answer (call from a worker thread).
Result<Json> performFetch(const FetchRequest& request, const FetchLimits& limits);

// The rejection texts for answers past the limits.
std::string tooLargeText(const std::string& url, std::size_t maxBytes);
std::string pastDeadlineText(const std::string& url, std::chrono::seconds deadline);

}  // namespace tavrin::net
