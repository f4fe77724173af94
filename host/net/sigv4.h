// AWS Signature Version 4 for S3-compatible storage: the canonical request, the
// string to sign and the Authorization header, computed from a request's parts.
// Pure: no clock, no network, no credential store, so the published example
// requests check it in the unit tests. The secret key is an input only; it appears
// in no output.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin::net {

struct SigV4Scope {
    std::string region;
    std::string service;  // "s3"
};

struct SigV4Request {
    std::string method;
    std::string path;   // already percent-encoded as it goes on the wire ("/bucket/a%20b.png")
    std::string query;  // without "?", percent-encoded pairs ("a=1&b=2"); may be empty
    // Headers to sign, names in any case; "host" and "x-amz-date" among them.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string payloadHash;  // hex SHA-256 of the body, or "UNSIGNED-PAYLOAD"
};

// Lower-case hex digests.
std::string sha256Hex(std::string_view bytes);
std::string hmacSha256(std::string_view key, std::string_view data);  // raw bytes

std::string canonicalRequest(const SigV4Request& request);
// `amzDate` is the request's "x-amz-date" value, "YYYYMMDDTHHMMSSZ".
std::string stringToSign(const SigV4Request& request, const SigV4Scope& scope, const std::string& amzDate);
std::string signature(const SigV4Request& request, const SigV4Scope& scope, const std::string& amzDate,
                      const std::string& secretKey);
// "AWS4-HMAC-SHA256 Credential=…/date/region/service/aws4_request, SignedHeaders=…, Signature=…"
std::string authorizationHeader(const SigV4Request& request, const SigV4Scope& scope, const std::string& amzDate,
                                const std::string& accessKeyId, const std::string& secretKey);

}  // namespace tavrin::net
