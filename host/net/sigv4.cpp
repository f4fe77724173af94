/*
 * Computes AWS Signature Version 4 values from a request's parts, with no clock or I/O. Header
 * names are lower-cased, values are trimmed, repeats are merged, and a std::map sorts them. Query
 * pairs are split and sorted. canonicalRequest joins the method, path, query, header lines, header
 * list and payload hash. stringToSign hashes that text alongside the date and scope. signature
 * derives a key by chaining HMACs over the date, region, service and "aws4_request", then signs
 * the string with it.
 */
#include "net/sigv4.h"

#include <algorithm>
#include <cctype>
#include <map>

#include <glib.h>

#include "base/glib_handles.h"

namespace tavrin::net {
namespace {

std::string lower(std::string text) {
    // The cast to unsigned char keeps negative char values out of std::tolower, whose argument
    // must fit an unsigned char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Header values are signed trimmed, with inner runs of spaces made one.
std::string trimmedValue(const std::string& value) {
    std::string out;
    bool space = false;
    for (char c : value) {
        // Only spaces and tabs count as blanks. The flag is set only after some text has been
        // kept, and a pending blank is written only before the next character. So "  a \t b  "
        // becomes "a b": leading and trailing blanks are dropped.
        if (c == ' ' || c == '\t') {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// Sorted by lower-cased name; repeated names joined by commas in their order.
std::map<std::string, std::string> signedHeaderMap(const SigV4Request& request) {
    std::map<std::string, std::string> headers;
    for (const auto& [name, value] : request.headers) {
        // operator[] creates an empty slot the first time a name is seen. Names that differ only
        // in case share one slot, so {"X-A","1"},{"x-a"," 2 "} gives "x-a" → "1,2".
        auto& slot = headers[lower(name)];
        slot += slot.empty() ? trimmedValue(value) : "," + trimmedValue(value);
    }
    return headers;
}

std::string signedHeaderList(const std::map<std::string, std::string>& headers) {
    std::string list;
    // Iterating the map yields names in sorted order, for example "host;x-amz-date".
    for (const auto& [name, value] : headers) list += (list.empty() ? "" : ";") + name;
    return list;
}

// Pairs sorted by name, then value; a name without "=" gets an empty value.
std::string canonicalQuery(const std::string& query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t start = 0;
    // The empty check turns an empty query into "". Using <= lets the piece after the last '&' be
    // read. Empty pieces from "&&" or a trailing '&' are skipped. For example, "b=2&a&&a=0" gives
    // "a=&a=0&b=2".
    while (start <= query.size() && !query.empty()) {
        auto end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string piece = query.substr(start, end - start);
        if (!piece.empty()) {
            auto eq = piece.find('=');
            // With no '=', eq is npos, so substr(0, npos) takes the whole piece as the name.
            pairs.emplace_back(piece.substr(0, eq), eq == std::string::npos ? "" : piece.substr(eq + 1));
        }
        start = end + 1;
    }
    // std::pair ordering compares names byte-wise first, then values.
    std::sort(pairs.begin(), pairs.end());
    std::string out;
    for (const auto& [name, value] : pairs) out += (out.empty() ? "" : "&") + name + "=" + value;
    return out;
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        // The high nibble comes first, so the byte 0xab becomes "ab".
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string credentialScope(const SigV4Scope& scope, const std::string& amzDate) {
    // The first eight characters of amzDate are its YYYYMMDD part, so the scope reads
    // "YYYYMMDD/region/service/aws4_request".
    return amzDate.substr(0, 8) + "/" + scope.region + "/" + scope.service + "/aws4_request";
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
    g_autofree gchar* digest = g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    // GLib's hex digest is copied into the returned string before g_autofree releases it at scope
    // exit.
    return digest;
}

std::string hmacSha256(std::string_view key, std::string_view data) {
    g_autoptr(GHmac) hmac =
        g_hmac_new(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(key.data()), key.size());
    g_hmac_update(hmac, reinterpret_cast<const guchar*>(data.data()), static_cast<gssize>(data.size()));
    // 32 bytes is the SHA-256 digest size. g_hmac_get_digest writes back the length it used, and
    // resize keeps exactly that.
    std::string digest(32, '\0');
    gsize length = digest.size();
    g_hmac_get_digest(hmac, reinterpret_cast<guint8*>(digest.data()), &length);
    digest.resize(length);
    return digest;
}

std::string canonicalRequest(const SigV4Request& request) {
    const auto headers = signedHeaderMap(request);
    // An empty path is signed as "/".
    std::string text = request.method + "\n" + (request.path.empty() ? "/" : request.path) + "\n" +
                       canonicalQuery(request.query) + "\n";
    for (const auto& [name, value] : headers) text += name + ":" + value + "\n";
    // The blank line separates the header lines from the signed-header list. The payload hash ends
    // the text with no trailing newline.
    text += "\n" + signedHeaderList(headers) + "\n" + request.payloadHash;
    return text;
}

std::string stringToSign(const SigV4Request& request, const SigV4Scope& scope, const std::string& amzDate) {
    return "AWS4-HMAC-SHA256\n" + amzDate + "\n" + credentialScope(scope, amzDate) + "\n" +
           sha256Hex(canonicalRequest(request));
}

std::string signature(const SigV4Request& request, const SigV4Scope& scope, const std::string& amzDate,
                      const std::string& secretKey) {
    // Each step's raw 32-byte output keys the next step, and only the final HMAC is hex-encoded.
    // The order date, region, service, "aws4_request" must match the scope string.
    std::string key = hmacSha256("AWS4" + secretKey, amzDate.substr(0, 8));
    key = hmacSha256(key, scope.region);
    key = hmacSha256(key, scope.service);
    key = hmacSha256(key, "aws4_request");
    return hex(hmacSha256(key, stringToSign(request, scope, amzDate)));
}

std::string authorizationHeader(const SigV4Request& request, const SigV4Scope& scope, const std::string& amzDate,
                                const std::string& accessKeyId, const std::string& secretKey) {
    // The header list is rebuilt from the same request, so it names exactly the headers that
    // signature hashed.
    return "AWS4-HMAC-SHA256 Credential=" + accessKeyId + "/" + credentialScope(scope, amzDate) +
           ", SignedHeaders=" + signedHeaderList(signedHeaderMap(request)) +
           ", Signature=" + signature(request, scope, amzDate, secretKey);
}

}  // namespace tavrin::net
