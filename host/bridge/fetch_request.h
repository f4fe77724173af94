// httpFetch's arguments as the HTTP client's request.
#pragma once

#include <string>
#include <variant>

#include "bridge/operation.h"
#include "net/fetch.h"

namespace tavrin::bridge {

// Reads httpFetch's arguments [url, {method, headers, body, responseType}]. A form
// body ({form: [{name, value}]}) goes multipart only when the headers hold
// Content-Type exactly "multipart/form-data" (that header is then replaced by one
// naming the boundary); otherwise it is URL-encoded. A text body ({text}) is sent
// as it is. `publicOnly: true` keeps the request to the public internet (for pictures
// an article names); `timeoutSeconds` shortens the deadline. Returns the request or
// the rejection text.
std::variant<net::FetchRequest, std::string> readFetchRequest(const Json& args);

}  // namespace tavrin::bridge
