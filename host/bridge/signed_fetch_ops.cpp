// signedFetch: a request to S3-compatible storage, signed here with AWS Signature
// Version 4. The page names the secret (an entry of the credential store), never
// holds it: the host reads it at the moment of the request, signs, and forgets it.
// Only the image hosts' own entries ("s3.…") may sign.
#include <string>
#include <utility>

#include <glib.h>

#include "base/glib_handles.h"
#include "bridge/args.h"
#include "bridge/fetch_request.h"
#include "bridge/on_worker.h"
#include "bridge/image_host_ops.h"
#include "net/sigv4.h"
#include "secrets/secret_store.h"

namespace tavrin::bridge {
namespace {

constexpr std::string_view kSigningSecretPrefix = "s3.";

struct Signing {
    net::SigV4Scope scope;
    std::string accessKeyId;
    std::string secretName;
};

std::variant<Signing, std::string> readSigning(const Json& value) {
    auto text = [&](const char* key) -> std::string {
        return value.is_object() && value.contains(key) && value[key].is_string() ? value[key].get<std::string>() : "";
    };
    Signing signing{{text("region"), text("service")}, text("accessKeyId"), text("secretName")};
    if (signing.scope.region.empty() || signing.scope.service.empty()) {
        return std::string("invalid args `signing` for signedFetch: region and service are required");
    }
    if (signing.accessKeyId.empty()) return std::string("未填写 Access Key ID");
    if (!signing.secretName.starts_with(kSigningSecretPrefix) || signing.secretName.find('\0') != std::string::npos) {
        return std::string("invalid args `signing` for signedFetch: not a storage secret");
    }
    return signing;
}

std::string amzDateNow() {
    g_autoptr(GDateTime) now = g_date_time_new_now_utc();
    g_autofree gchar* text = g_date_time_format(now, "%Y%m%dT%H%M%SZ");
    return text;
}

// The parts of the address that are signed, as they go on the wire: the host
// (with a port that is not the scheme's own), the encoded path and query. The
// request's own headers join them once the signing headers are added.
std::variant<net::SigV4Request, std::string> signedParts(const net::FetchRequest& request) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GUri) uri = g_uri_parse(request.url.c_str(), G_URI_FLAGS_ENCODED, &error);
    if (!uri || !g_uri_get_host(uri)) return std::string("invalid storage address");
    std::string scheme = g_uri_get_scheme(uri);
    std::string host = g_uri_get_host(uri);
    const int port = g_uri_get_port(uri);
    if (port > 0 && !((scheme == "http" && port == 80) || (scheme == "https" && port == 443))) {
        host.append(":").append(std::to_string(port));
    }
    net::SigV4Request parts;
    parts.method = request.method;
    parts.path = g_uri_get_path(uri);
    parts.query = g_uri_get_query(uri) ? g_uri_get_query(uri) : "";
    parts.headers.emplace_back("Host", host);
    return parts;
}

}  // namespace

void registerSignedFetchOperations(Registry& operations, const ServicesPtr& services) {
    operations.add("signedFetch", nullptr, [services](const Caller&, const Json& args, Respond respond) {
        auto read = readFetchRequest(Json::array({argAt(args, 0), argAt(args, 1)}));
        if (auto* problem = std::get_if<std::string>(&read)) {
            respond(Outcome::failure(*problem));
            return;
        }
        auto signing = readSigning(argAt(args, 2));
        if (auto* problem = std::get_if<std::string>(&signing)) {
            respond(Outcome::failure(*problem));
            return;
        }
        auto request = std::get<net::FetchRequest>(std::move(read));
        auto parts = signedParts(request);
        if (auto* problem = std::get_if<std::string>(&parts)) {
            respond(Outcome::failure(*problem));
            return;
        }
        const std::string secretName = std::get<Signing>(signing).secretName;
        secrets::readSecret(
            secretName,
            [services, request = std::move(request), parts = std::get<net::SigV4Request>(std::move(parts)),
             signing = std::get<Signing>(std::move(signing)),
             respond = std::move(respond)](Result<std::optional<std::string>> found) mutable {
                auto outcome = guarded([&]() -> Outcome {
                    if (auto* failed = std::get_if<Failed>(&found)) return Outcome::failure(std::move(failed->text));
                    auto& secret = std::get<std::optional<std::string>>(found);
                    if (!secret || secret->empty()) return Outcome::failure("未填写 Secret Access Key");
                    const std::string date = amzDateNow();
                    const std::string payload = net::sha256Hex(request.body.value_or(""));
                    request.headers.emplace_back("x-amz-date", date);
                    request.headers.emplace_back("x-amz-content-sha256", payload);
                    // The host header the client sends, then every header of the request.
                    parts.headers.insert(parts.headers.end(), request.headers.begin(), request.headers.end());
                    parts.payloadHash = payload;
                    request.headers.emplace_back(
                        "Authorization",
                        net::authorizationHeader(parts, signing.scope, date, signing.accessKeyId, *secret));
                    return Outcome::success();
                });
                if (!outcome.ok) {
                    respond(std::move(outcome));
                    return;
                }
                runOnWorker(
                    [request = std::move(request),
                     limits = net::FetchLimits{services->config.httpTimeout, services->config.httpDeadline,
                                               services->config.httpMaxBytes}] {
                        return toOutcome(net::performFetch(request, limits));
                    },
                    std::move(respond));
            });
    });
}

}  // namespace tavrin::bridge
