#include <gtest/gtest.h>

#include "bridge/link_pattern.h"

namespace {

struct LinkCase {
    const char* address;
    bool openable;
};

const LinkCase kCases[] = {
    {"https://example.com", true},
    {"http://example.com/a?b=c#d", true},
    {"https://localhost:8080/x", true},
    {"mailto:someone@example.com", true},
    {"tel:12345", true},
    // One word character after the prefix is not enough: the
    // pattern asks for at least one more character after it.
    {"http://a", false},
    {"https://", false},
    {"https:///etc/passwd", false},
    {"HTTPS://example.com", false},
    {"file:///etc/passwd", false},
    {"javascript:alert(1)", false},
    {"ftp://example.com", false},
    {"tavrin://localhost/index.html", false},
    {" https://example.com", false},
    {"mailto:", false},
    {"tel:+123", false},
    {"https://example.com\nfile:///etc/passwd", false},
    {"", false},
};

TEST(LinkPattern, OpensOnlyMailTelAndWebAddresses) {
    for (const auto& [address, openable] : kCases) {
        EXPECT_EQ(tavrin::bridge::isOpenableLink(address), openable) << address;
    }
}

}  // namespace
