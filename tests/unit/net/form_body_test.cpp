// The bytes of form bodies, as the server receives them.
#include <gtest/gtest.h>

#include "net/form_body.h"

namespace tavrin::net {
namespace {

TEST(MultipartBody, TextAndFilePartsBetweenBoundaries) {
    std::vector<FormField> fields{
        {"type", std::string("image")},
        {"media", FilePart{std::string("\x89PNG\0\x01", 6), "image/png", "pasted.png"}},
    };
    // Each part is --boundary CRLF, its headers, an empty line, the raw content and a CRLF. A file
    // part adds filename and Content-Type. The body ends with --boundary-- CRLF. The embedded NUL
    // shows file bytes are copied unchanged.
    std::string expected =
        "--XyZ\r\n"
        "Content-Disposition: form-data; name=\"type\"\r\n"
        "\r\n"
        "image\r\n"
        "--XyZ\r\n"
        "Content-Disposition: form-data; name=\"media\"; filename=\"pasted.png\"\r\n"
        "Content-Type: image/png\r\n"
        "\r\n" +
        std::string("\x89PNG\0\x01", 6) +
        "\r\n"
        "--XyZ--\r\n";
    EXPECT_EQ(multipartBody(fields, "XyZ"), expected);
    EXPECT_EQ(multipartContentType("XyZ"), "multipart/form-data; boundary=XyZ");
}

TEST(MultipartBody, NamesCannotBreakOutOfTheirHeader) {
    std::vector<FormField> fields{
        {"a\"b\r\nX-Evil: 1", FilePart{"x", "text/plain\r\nX-Evil: 1", "f\".txt"}},
    };
    std::string body = multipartBody(fields, "B");
    // Quotes and CR/LF in the field name and file name are percent-encoded, so the header stays on
    // one line.
    EXPECT_NE(body.find("name=\"a%22b%0D%0AX-Evil: 1\"; filename=\"f%22.txt\""), std::string::npos) << body;
    // In Content-Type the CR and LF are removed, not encoded, leaving the rest of the value
    // joined.
    EXPECT_NE(body.find("Content-Type: text/plainX-Evil: 1\r\n"), std::string::npos) << body;
}

// With no fields, only the closing delimiter remains.
TEST(MultipartBody, EmptyFormIsJustTheClosingBoundary) { EXPECT_EQ(multipartBody({}, "B"), "--B--\r\n"); }

TEST(MultipartBody, AFileWithoutTypeIsSentAsOctetStream) {
    std::string body = multipartBody({{"f", FilePart{"x", "", "a.bin"}}}, "B");
    EXPECT_NE(body.find("Content-Type: application/octet-stream\r\n"), std::string::npos);
}

TEST(MultipartBody, TheChosenBoundaryOccursInNoField) {
    std::vector<FormField> fields{{"a", std::string("----TavrinFormBoundary")}};
    // The field holds the bare prefix, so the prefix alone would not be a safe boundary. Two calls
    // give different results.
    std::string first = chooseBoundary(fields);
    std::string second = chooseBoundary(fields);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind("----TavrinFormBoundary", 0), 0u);
    // The prefix plus 24 more characters.
    EXPECT_EQ(first.size(), std::string("----TavrinFormBoundary").size() + 24);
}

TEST(UrlEncodedBody, EncodesNamesAndValues) {
    std::vector<FormField> fields{{"grant_type", std::string("client_credential")},
                                  {"q", std::string("a b&c=d/é")}};
    // Spaces become +. &, =, / and each UTF-8 byte of é are percent-encoded. The unreserved _ is
    // left as it is.
    EXPECT_EQ(urlEncodedBody(fields), "grant_type=client_credential&q=a+b%26c%3Dd%2F%C3%A9");
}

}  // namespace
}  // namespace tavrin::net
