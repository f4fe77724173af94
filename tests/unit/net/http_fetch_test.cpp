// httpFetch against a loopback server that the test runs on its own main loop;
// the request goes out from the bridge's worker thread meanwhile.
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include "base/glib_handles.h"
#include "bridge/bridge.h"
#include "net/fetch.h"
#include "test_support.h"

namespace tavrin::test {
namespace {

// SOUP_MEMORY_COPY lets the body string be freed as soon as this returns.
void respond(SoupServerMessage* message, guint status, const char* type, const std::string& body) {
    soup_server_message_set_status(message, status, nullptr);
    soup_server_message_set_response(message, type, SOUP_MEMORY_COPY, body.data(), body.size());
}

// An empty body can flatten to no data, so a null pointer is turned into an empty string.
std::string requestBody(SoupServerMessage* message) {
    SoupMessageBody* body = soup_server_message_get_request_body(message);
    GBytesPtr bytes(soup_message_body_flatten(body));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    return std::string(data == nullptr ? "" : data, size);
}

// Sends one byte every 200 ms for as long as the client listens.
gboolean trickle(gpointer data) {
    // Each tick appends one byte and resumes the paused message. G_SOURCE_CONTINUE repeats it
    // every 200 ms until the source is removed.
    auto* message = static_cast<SoupServerMessage*>(data);
    soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_STATIC, "[", 1);
    soup_server_message_unpause(message);
    return G_SOURCE_CONTINUE;
}

// The response is chunked because its length is never known. The timeout holds an extra reference
// to the message. The message's "trickle" data records the source id, with a destroy function that
// removes the source.
void startTrickle(SoupServerMessage* message) {
    soup_server_message_set_status(message, 200, nullptr);
    soup_message_headers_set_encoding(soup_server_message_get_response_headers(message), SOUP_ENCODING_CHUNKED);
    guint source = g_timeout_add(200, trickle, g_object_ref(message));
    // The source holds the message; both go once the client has gone.
    g_object_set_data_full(G_OBJECT(message), "trickle", GUINT_TO_POINTER(source), [](gpointer id) {
        g_source_remove(GPOINTER_TO_UINT(id));
    });
    // When the exchange finishes, clearing "trickle" runs the destroy function above and stops the
    // timeout. Then the reference the timeout held is dropped.
    g_signal_connect(message, "finished", G_CALLBACK(+[](SoupServerMessage* m, gpointer) {
                         g_object_set_data(G_OBJECT(m), "trickle", nullptr);
                         g_object_unref(m);
                     }),
                     nullptr);
    // The message is paused until trickle appends data, so the server sends nothing beyond the
    // headers on its own.
    soup_server_message_pause(message);
}

// Answers by path; /echo reports what it received.
void serve(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer) {
    // Each path gives the client one case to handle. The matched paths are exact, and everything
    // else is 404.
    std::string p = path;
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    if (p == "/json") {
        respond(message, 200, "application/json", R"({"access_token":"T","expires_in":7200})");
    } else if (p == "/empty") {
        respond(message, 200, "application/json", "");
    } else if (p == "/html") {
        respond(message, 200, "text/html", "<html>oops</html>");
    } else if (p == "/missing") {
        respond(message, 404, "text/plain", "not here");
    } else if (p == "/error-json") {
        respond(message, 400, "application/json", R"({"errcode":40001})");
    } else if (p == "/bytes") {
        respond(message, 200, "image/png", std::string("\x00\x01\xff", 3));
    } else if (p == "/headers") {
        soup_message_headers_append(headers, "X-Multi", "one");
        soup_message_headers_append(headers, "X-Multi", "two");
        soup_message_headers_append(headers, "X-Request-ID", "abc");
        respond(message, 200, "application/json", "{}");
    } else if (p == "/redirect") {
        // A relative Location. The client must resolve it against the server's address.
        soup_message_headers_replace(headers, "Location", "/json");
        respond(message, 302, "text/plain", "");
    } else if (p == "/redirect-private") {
        // A redirect to a private-network address, used to check that publicOnly applies to
        // redirect targets too.
        soup_message_headers_replace(headers, "Location", "http://10.255.255.1/picture.png");
        respond(message, 302, "text/plain", "");
    } else if (p == "/deep") {
        // 100000 nested arrays, far beyond the 512 levels httpFetch accepts.
        respond(message, 200, "application/json", std::string(100000, '[') + std::string(100000, ']'));
    } else if (p == "/deep-string") {
        respond(message, 200, "application/json", "[\"" + std::string(100000, '[') + "\"]");
    } else if (p == "/big") {
        respond(message, 200, "application/octet-stream", std::string(3000, 'x'));
    } else if (p == "/big-chunked") {
        // 30 chunks of 100 bytes, 3000 in all, sent with no Content-Length. The size limit must be
        // enforced while reading, not from a header.
        soup_server_message_set_status(message, 200, nullptr);
        SoupMessageHeaders* out = soup_server_message_get_response_headers(message);
        soup_message_headers_set_encoding(out, SOUP_ENCODING_CHUNKED);
        SoupMessageBody* body = soup_server_message_get_response_body(message);
        for (int i = 0; i < 30; ++i) soup_message_body_append(body, SOUP_MEMORY_COPY, std::string(100, 'y').data(), 100);
        soup_message_body_complete(body);
    } else if (p == "/trickle") {
        startTrickle(message);
    } else if (p == "/hang") {
        soup_server_message_pause(message);  // and never answer
    } else if (p == "/echo") {
        const char* type = soup_message_headers_get_one(soup_server_message_get_request_headers(message),
                                                        "Content-Type");
        const char* token = soup_message_headers_get_one(soup_server_message_get_request_headers(message),
                                                         "X-Token");
        std::string body = requestBody(message);
        // The request body is Base64-encoded so arbitrary bytes, such as the PNG bytes of a file
        // part, survive inside the JSON answer.
        GCharPtr encoded(g_base64_encode(reinterpret_cast<const guchar*>(body.data()), body.size()));
        bridge::Json echo = {{"method", soup_server_message_get_method(message)},
                             {"contentType", type == nullptr ? "" : type},
                             {"token", token == nullptr ? "" : token},
                             {"body", encoded.get()}};
        respond(message, 200, "application/json", echo.dump());
    } else {
        respond(message, 404, "text/plain", "");
    }
}

class HttpFetch : public testing::Test {
protected:
    TempDir home;
    FakeDesktop desktop;
    // The bridge's data folder and home both live in the scratch directory, so each test starts
    // from an empty home.
    bridge::Bridge bridge{desktop, {home.path() / "data", home.path(), "3.1.0", std::chrono::seconds(1)}};
    GObjectPtr<SoupServer> server{soup_server_new(nullptr, nullptr)};
    std::string base;

    void SetUp() override {
        soup_server_add_handler(server.get(), nullptr, serve, nullptr, nullptr);
        GErrorPtr error;
        ASSERT_TRUE(soup_server_listen_local(server.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, ErrorOut(error)))
            << error->message;
        GSList* uris = soup_server_get_uris(server.get());
        ASSERT_NE(uris, nullptr);
        GCharPtr text(g_uri_to_string(static_cast<GUri*>(uris->data)));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        base = text.get();
        // The URI ends in "/", which is dropped so base + "/json" has a single slash.
        if (!base.empty() && base.back() == '/') base.pop_back();
    }
    void TearDown() override { soup_server_disconnect(server.get()); }

    Outcome fetch(const std::string& path, const bridge::Json& options = bridge::Json::object()) {
        // The bridge call takes an array of the URL and an options object.
        return callBridge(bridge, "httpFetch", bridge::Json::array({base + path, options}));
    }
    // The /echo answer's body, decoded.
    static std::string echoedBody(const Outcome& outcome) {
        // /echo base64-encodes what it received. This undoes that to compare raw bytes.
        std::string encoded = outcome.value["data"]["body"].get<std::string>();
        gsize size = 0;
        GCharPtr bytes(reinterpret_cast<gchar*>(g_base64_decode(encoded.c_str(), &size)));
        return std::string(bytes.get(), size);
    }
};

// With no responseType the body is parsed as JSON. The response header names are reported in lower
// case.
TEST_F(HttpFetch, JsonByDefault) {
    Outcome outcome = fetch("/json");
    ASSERT_TRUE(outcome.ok) << describe(outcome);
    EXPECT_EQ(outcome.value["status"], 200);
    EXPECT_EQ(outcome.value["ok"], true);
    EXPECT_EQ(outcome.value["url"], base + "/json");
    EXPECT_EQ(outcome.value["data"].dump(), R"({"access_token":"T","expires_in":7200})");
    EXPECT_EQ(outcome.value["headers"]["content-type"], "application/json");
}

// An empty body with status 200 becomes an empty object rather than a parse error.
TEST_F(HttpFetch, EmptySuccessfulBodyIsAnEmptyRecord) {
    Outcome outcome = fetch("/empty", {{"responseType", "json"}});
    ASSERT_TRUE(outcome.ok) << describe(outcome);
    EXPECT_EQ(outcome.value["data"], bridge::Json::object());
}

// Only successful answers must be JSON. The error names the full URL.
TEST_F(HttpFetch, SuccessfulBodyThatIsNotJsonRejects) {
    Outcome outcome = fetch("/html");
    ASSERT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "the response from " + base + "/html is not valid JSON");
}

// A 404 still resolves with ok false. The text/plain body is kept as a string, while the JSON
// error body is parsed.
TEST_F(HttpFetch, FailedAnswersKeepTheirBody) {
    Outcome text = fetch("/missing");
    ASSERT_TRUE(text.ok) << describe(text);
    EXPECT_EQ(text.value["status"], 404);
    EXPECT_EQ(text.value["ok"], false);
    EXPECT_EQ(text.value["data"], "not here");
    Outcome json = fetch("/error-json");
    EXPECT_EQ(json.value["data"].dump(), R"({"errcode":40001})");
}

TEST_F(HttpFetch, BinaryAndTextResponses) {
    // Binary data crosses the bridge as Base64 text; the page's bridge object decodes it.
    EXPECT_EQ(fetch("/bytes", {{"responseType", "binary"}}).value["data"], "AAH/");
    EXPECT_EQ(fetch("/html", {{"responseType", "text"}}).value["data"], "<html>oops</html>");
}

TEST_F(HttpFetch, HeaderNamesAreLowerCaseAndRepeatsJoined) {
    bridge::Json headers = fetch("/headers").value["headers"];
    // Repeated headers are joined with ", " in the order they were sent.
    EXPECT_EQ(headers["x-multi"], "one, two");
    EXPECT_EQ(headers["x-request-id"], "abc");
    EXPECT_FALSE(headers.contains("X-Request-ID"));
}

TEST_F(HttpFetch, RedirectsAreFollowedAndTheFinalAddressReported) {
    // The 302 is followed. status and url describe the final answer, not the redirect.
    Outcome outcome = fetch("/redirect");
    EXPECT_EQ(outcome.value["status"], 200);
    EXPECT_EQ(outcome.value["url"], base + "/json");
}

TEST_F(HttpFetch, MultipartFormWithAFilePart) {
    // File bytes may be a JSON array of byte values. These four arrive as the four content bytes
    // of the part.
    bridge::Json file = {{"bytes", bridge::Json::array({137, 80, 78, 71})}, {"mime", "image/png"},
                         {"fileName", "a.png"}};
    bridge::Json options = {{"method", "POST"},
                            {"headers", {{"content-type", "multipart/form-data"}, {"X-Token", "t1"}}},
                            {"body", {{"form", {{{"name", "type"}, {"value", "image"}}, {{"name", "media"}, {"value", file}}}}}}};
    Outcome outcome = fetch("/echo", options);
    ASSERT_TRUE(outcome.ok) << describe(outcome);
    EXPECT_EQ(outcome.value["data"]["method"], "POST");
    EXPECT_EQ(outcome.value["data"]["token"], "t1");
    std::string type = outcome.value["data"]["contentType"];
    const std::string prefix = "multipart/form-data; boundary=";
    ASSERT_EQ(type.rfind(prefix, 0), 0u) << type;
    // The boundary is chosen by httpFetch, so it is taken from the header the server received.
    std::string boundary = type.substr(prefix.size());
    std::string expected = "--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"type\"\r\n\r\nimage\r\n--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"media\"; filename=\"a.png\"\r\n"
                           "Content-Type: image/png\r\n\r\n\x89PNG\r\n--" +
                           boundary + "--\r\n";
    EXPECT_EQ(echoedBody(outcome), expected);
}

TEST_F(HttpFetch, FileBytesMayComeAsBase64) {
    // An object holding "$base64" is another way to pass file bytes. They are decoded before going
    // into the part.
    bridge::Json file = {{"bytes", {{"$base64", "iVBORw=="}}}, {"mime", "image/png"}, {"fileName", "b.png"}};
    bridge::Json options = {{"method", "POST"},
                            {"headers", {{"Content-Type", "multipart/form-data"}}},
                            {"body", {{"form", {{{"name", "media"}, {"value", file}}}}}}};
    Outcome outcome = fetch("/echo", options);
    EXPECT_NE(echoedBody(outcome).find("\r\n\r\n\x89PNG\r\n"), std::string::npos);
}

TEST_F(HttpFetch, WithoutTheExactMultipartHeaderAFormIsUrlEncoded) {
    bridge::Json form = {{"form", {{{"name", "a"}, {"value", "x y"}}, {{"name", "b"}, {"value", "1&2"}}}}};
    // With no Content-Type given, a form is URL-encoded and sent as
    // application/x-www-form-urlencoded.
    Outcome plain = fetch("/echo", {{"method", "POST"}, {"body", form}});
    EXPECT_EQ(plain.value["data"]["contentType"], "application/x-www-form-urlencoded");
    EXPECT_EQ(echoedBody(plain), "a=x+y&b=1%262");

    Outcome other = fetch("/echo", {{"method", "POST"},
                                    {"headers", {{"Content-Type", "multipart/form-data; charset=utf-8"}}},
                                    {"body", form}});
    // Any other Content-Type, even multipart with a parameter, is sent as given, and the form is
    // still URL-encoded.
    EXPECT_EQ(other.value["data"]["contentType"], "multipart/form-data; charset=utf-8");
    EXPECT_EQ(echoedBody(other), "a=x+y&b=1%262");

    bridge::Json withFile = {{"form", {{{"name", "f"}, {"value", {{"bytes", {1}}, {"mime", "x/y"}, {"fileName", "f"}}}}}}};
    // A file part cannot be URL-encoded, so without the exact multipart header the call fails and
    // names the part.
    EXPECT_EQ(fetch("/echo", {{"method", "POST"}, {"body", withFile}}).error,
              "file part f needs the header Content-Type: multipart/form-data");
}

TEST_F(HttpFetch, TextBodiesAreSentAsTheyAre) {
    // A text body goes out byte for byte under the caller's Content-Type, UTF-8 included.
    Outcome outcome = fetch("/echo", {{"method", "POST"},
                                      {"headers", {{"Content-Type", "application/json"}}},
                                      {"body", {{"text", R"({"k":"中文"})"}}}});
    EXPECT_EQ(outcome.value["data"]["contentType"], "application/json");
    EXPECT_EQ(echoedBody(outcome), R"({"k":"中文"})");
}

TEST_F(HttpFetch, AHangingServerTimesOut) {
    // /hang never answers, so the request ends in a timeout that names the URL.
    Outcome outcome = fetch("/hang");
    ASSERT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "request timed out: " + base + "/hang");
}

// Queries carry API secrets; failure texts quote addresses without them.
TEST_F(HttpFetch, FailureTextsLeaveTheQueryOut) {
    // Query and fragment are cut from the URL in every failure text. This covers timeouts, bad
    // responses, rejected schemes, invalid URLs and connection failures.
    EXPECT_EQ(fetch("/hang?secret=S3CR3T").error, "request timed out: " + base + "/hang");
    EXPECT_EQ(fetch("/html?access_token=T0K3N#part").error, "the response from " + base + "/html is not valid JSON");
    EXPECT_EQ(callBridge(bridge, "httpFetch", bridge::Json::array({"ftp://h/x?secret=S3CR3T"})).error,
              "unsupported URL ftp://h/x: only http and https are allowed");
    EXPECT_EQ(callBridge(bridge, "httpFetch", bridge::Json::array({"no url?secret=S3CR3T"})).error, "invalid URL no url");
    // With the server gone the connection fails. The text after "failed: " comes from the network
    // layer, and it too must not carry the query.
    soup_server_disconnect(server.get());
    Outcome refused = fetch("/json?secret=S3CR3T");
    EXPECT_EQ(refused.error.rfind("request to " + base + "/json failed: ", 0), 0u) << refused.error;
    EXPECT_EQ(refused.error.find("S3CR3T"), std::string::npos) << refused.error;
}

TEST_F(HttpFetch, JsonNestedPastTheLimitIsRefused) {
    Outcome outcome = fetch("/deep");
    ASSERT_FALSE(outcome.ok);
    // Counting stops at 512 levels, and the answer is refused with that number.
    EXPECT_EQ(outcome.error, "the response from " + base + "/deep is nested more than 512 levels deep");
    // Brackets inside a string are text, not nesting.
    Outcome text = fetch("/deep-string");
    ASSERT_TRUE(text.ok) << text.error;
    // The brackets inside the string do not count as nesting, so all 100000 characters come back.
    EXPECT_EQ(text.value["data"][0].get<std::string>().size(), 100000u);
}

TEST_F(HttpFetch, AnswersPastTheSizeLimitAreRefused) {
    bridge::BridgeConfig config{home.path() / "data", home.path(), "3.1.0", std::chrono::seconds(5)};
    // A second bridge with a 2000-byte limit. The 3000-byte answers exceed it whether announced by
    // Content-Length or chunked.
    config.httpMaxBytes = 2000;
    bridge::Bridge small(desktop, config);
    for (const char* path : {"/big", "/big-chunked"}) {
        Outcome outcome = callBridge(small, "httpFetch", bridge::Json::array({base + path, {{"responseType", "text"}}}));
        ASSERT_FALSE(outcome.ok) << path;
        EXPECT_EQ(outcome.error, "the response from " + base + path + " is larger than 2000 bytes");
    }
    // 64u << 20 is 67108864 bytes. A whole number of mebibytes is written as "64 MB".
    EXPECT_EQ(net::tooLargeText("http://x/", 64u << 20), "the response from http://x/ is larger than 64 MB");
}

TEST_F(HttpFetch, ATricklingServerIsCutOffAtTheDeadline) {
    bridge::BridgeConfig config{home.path() / "data", home.path(), "3.1.0", std::chrono::seconds(1)};
    // httpDeadline caps the whole exchange. The trickle sends a byte every 200 ms, so only that
    // overall limit ends the request.
    config.httpDeadline = std::chrono::seconds(2);
    bridge::Bridge patient(desktop, config);
    Outcome outcome = callBridge(patient, "httpFetch", bridge::Json::array({base + "/trickle"}));
    ASSERT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "the response from " + base + "/trickle took longer than 2 seconds");
}

TEST_F(HttpFetch, NetworkErrorsAndBadRequestsReject) {
    soup_server_disconnect(server.get());
    Outcome refused = fetch("/json");
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.error.rfind("request to " + base + "/json failed: ", 0), 0u) << refused.error;

    EXPECT_EQ(callBridge(bridge, "httpFetch", bridge::Json::array({"file:///etc/passwd"})).error,
              "unsupported URL file:///etc/passwd: only http and https are allowed");
    EXPECT_FALSE(callBridge(bridge, "httpFetch", bridge::Json::array({"not a url"})).ok);
    // A header value with CR/LF is refused before anything is sent, and the header is named in the
    // error.
    EXPECT_EQ(fetch("/json", {{"headers", {{"X-Bad", "a\r\nInjected: 1"}}}}).error, "invalid value of header X-Bad");
    EXPECT_EQ(fetch("/json", {{"responseType", "blob"}}).error,
              "invalid responseType blob: expected json, binary or text");
    // With no arguments at all, the bridge's argument check names the missing url.
    EXPECT_EQ(callBridge(bridge, "httpFetch", bridge::Json::array()).error,
              "invalid args `url` for httpFetch: missing required argument url");
}

TEST_F(HttpFetch, PicturesComeOnlyFromThePublicInternet) {
    // publicOnly refuses answers from loopback or private addresses, named in the error.
    const bridge::Json picture = {{"responseType", "binary"}, {"publicOnly", true}};
    Outcome literal = fetch("/bytes", picture);
    ASSERT_FALSE(literal.ok);
    EXPECT_EQ(literal.error, "refused address 127.0.0.1: 127.0.0.1 is on this computer or a private network");
    // A name is judged on the address the connection reaches.
    std::string byName = base;
    byName.replace(byName.find("127.0.0.1"), 9, "localhost");
    Outcome named = callBridge(bridge, "httpFetch", bridge::Json::array({byName + "/bytes", picture}));
    ASSERT_FALSE(named.ok);
    // The name is refused once it resolves to a loopback address. The error quotes the name as
    // given.
    EXPECT_EQ(named.error.rfind("refused address localhost: ", 0), 0u) << named.error;
    // The writer's own services are not pictures an article names.
    EXPECT_TRUE(fetch("/bytes", {{"responseType", "binary"}}).ok);
    // publicOnly must be a JSON boolean. The string "yes" is rejected.
    EXPECT_EQ(fetch("/bytes", {{"publicOnly", "yes"}}).error, "invalid publicOnly: expected true or false");
}

TEST_F(HttpFetch, LoopbackPicturesForTestsStillRefuseRedirectsToPrivateNetworks) {
    bridge::BridgeConfig config{home.path() / "data", home.path(), "3.1.0", std::chrono::seconds(1)};
    // This bridge lets loopback picture URLs through, so a local server can serve pictures in
    // tests.
    config.allowLoopbackPictures = true;
    bridge::Bridge tests(desktop, config);
    const bridge::Json picture = {{"responseType", "binary"}, {"publicOnly", true}};
    Outcome loopback = callBridge(tests, "httpFetch", bridge::Json::array({base + "/bytes", picture}));
    ASSERT_TRUE(loopback.ok) << describe(loopback);
    Outcome redirected = callBridge(tests, "httpFetch", bridge::Json::array({base + "/redirect-private", picture}));
    ASSERT_FALSE(redirected.ok);
    // The loopback allowance does not extend to private networks. The redirect's target is checked
    // and refused.
    EXPECT_EQ(redirected.error, "refused address 10.255.255.1: 10.255.255.1 is on this computer or a private network");
}

TEST_F(HttpFetch, ARequestMayShortenItsDeadline) {
    // A per-request timeoutSeconds of 1 cuts off the trickle after one second.
    Outcome outcome = fetch("/trickle", {{"timeoutSeconds", 1}});
    ASSERT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "the response from " + base + "/trickle took longer than 1 seconds");
    // The value must be a whole number from 1 to 3600, so 0 is refused.
    EXPECT_EQ(fetch("/json", {{"timeoutSeconds", 0}}).error, "invalid timeoutSeconds: expected a whole number from 1 to 3600");
}

}  // namespace
}  // namespace tavrin::test
