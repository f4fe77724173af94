// Serves the embedded pages under tavrin://localhost/.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace tavrin::embed {

// Registers the private scheme on `context` as a secure, CORS-enabled origin
// whose every request is answered from the embedded asset table.
void registerAssetScheme(WebKitWebContext* context);

// The policy every served page runs under.
extern const char* const kContentSecurityPolicy;

// Answers `request` with `body`; `policy` is the response's content-security policy.
void finishSchemeRequest(WebKitURISchemeRequest* request, GBytes* body, const std::string& contentType, int status,
                         const char* reason, const char* policy = kContentSecurityPolicy);

}  // namespace tavrin::embed
