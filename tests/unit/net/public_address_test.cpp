// The addresses a picture an article names may come from.
#include <gtest/gtest.h>

#include "base/glib_handles.h"
#include "net/public_address.h"

namespace tavrin::test {
namespace {

bool isPublic(const char* text) {
    GObjectPtr<GInetAddress> address(g_inet_address_new_from_string(text));
    EXPECT_TRUE(address) << text;
    return address && net::isPublicAddress(address.get());
}

TEST(PublicAddress, ThisComputerAndPrivateNetworksAreNotPublic) {
    for (const char* text : {"127.0.0.1", "127.8.9.10", "0.0.0.0", "10.1.2.3", "172.16.0.1", "172.31.255.255",
                             "192.168.1.1", "169.254.169.254", "100.64.0.1", "224.0.0.1", "255.255.255.255",
                             "::", "::1", "fe80::1", "fc00::1", "fd12:3456::1", "fec0::1", "ff02::1",
                             "::ffff:127.0.0.1", "::ffff:192.168.0.1", "::127.0.0.1", "64:ff9b::a00:1", "2001:db8::1"}) {
        EXPECT_FALSE(isPublic(text)) << text;
    }
}

TEST(PublicAddress, TheInternetIsPublic) {
    for (const char* text : {"1.1.1.1", "8.8.8.8", "172.32.0.1", "192.169.0.1", "100.128.0.1", "203.0.113.9",
                             "2606:4700::1111", "::ffff:8.8.8.8", "64:ff9b::808:808"}) {
        EXPECT_TRUE(isPublic(text)) << text;
    }
}

TEST(PublicAddress, LoopbackOnlyWhenAllowed) {
    GObjectPtr<GInetAddress> loopback(g_inet_address_new_from_string("127.0.0.1"));
    GObjectPtr<GInetAddress> lan(g_inet_address_new_from_string("192.168.0.2"));
    EXPECT_FALSE(net::mayDownloadFrom(loopback.get(), false));
    EXPECT_TRUE(net::mayDownloadFrom(loopback.get(), true));
    EXPECT_FALSE(net::mayDownloadFrom(lan.get(), true));
}

}  // namespace
}  // namespace tavrin::test
