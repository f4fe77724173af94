// The page's HTTP client: what a request looks like once its arguments are read,
// and how a response becomes the record the page receives.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "bridge/operation.h"

namespace tavrin::net {

using bridge::Json;
using bridge::Outcome;
using Headers = std::vector<std::pair<std::string, std::string>>;

enum class ResponseType { Json, Binary, Text };

struct FetchRequest {
    std::string url;
    std::string method = "GET";
    Headers headers;                  // as sent, after the form body has settled Content-Type
    std::optional<std::string> body;  // bytes on the wire
    ResponseType responseType = ResponseType::Json;
};

struct FetchResponse {
    int status = 0;
    std::string url;  // after redirects
    Headers headers;  // as received, repeated names included
    std::string body;
};

// Reads httpFetch's arguments [url, {method, headers, body, responseType}]. A form
// body ({form: [{name, value}]}) goes multipart only when the headers hold
// Content-Type exactly "multipart/form-data" (that header is then replaced by one
// naming the boundary); otherwise it is URL-encoded. A text body ({text}) is sent
// as it is. Returns the request or the rejection text.
std::variant<FetchRequest, std::string> readFetchRequest(const Json& args);

// The page's record {status, ok, url, headers, data}, or the rejection for a 2xx
// answer whose body is not the JSON the page asked for.
Outcome fetchResult(const FetchResponse& response, ResponseType type);

// `url` as error texts may quote it: without its query and fragment, which can carry
// secrets (API keys and tokens travel in queries).
std::string addressForMessages(const std::string& url);

// Sends the request and waits for the whole answer (call from a worker thread).
// Connecting and each read or write give up after `timeout`.
Outcome performFetch(const FetchRequest& request, std::chrono::seconds timeout);

}  // namespace tavrin::net
