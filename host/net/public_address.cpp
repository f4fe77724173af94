/*
 * Decides whether an address lies on the public internet by checking its raw bytes against the
 * special-use ranges. isPublicAddress takes the bytes from GIO and sends them to the IPv4 or the
 * IPv6 check according to the address family. IPv6 forms that carry an IPv4 address (mapped,
 * compatible, NAT64) pass their last four bytes to the IPv4 check. mayDownloadFrom adds a loopback
 * exception on top of that test.
 */
#include "net/public_address.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace tavrin::net {
namespace {

bool isPublicIpv4(const std::uint8_t* b) {
    const unsigned a = b[0];
    const unsigned second = b[1];
    if (a == 0 || a == 10 || a == 127 || a >= 224) return false;          // this network, private, loopback, multicast, reserved
    if (a == 100 && second >= 64 && second <= 127) return false;          // shared address space (carrier NAT)
    if (a == 169 && second == 254) return false;                          // link-local
    if (a == 172 && second >= 16 && second <= 31) return false;           // private
    if (a == 192 && second == 168) return false;                          // private
    if (a == 192 && second == 0 && b[2] == 0) return false;               // protocol assignments
    if (a == 198 && (second == 18 || second == 19)) return false;         // benchmarking
    return true;
}

// Compares the first prefix.size() bytes of b, so b must hold at least that many. The IPv6 callers
// pass 16-byte buffers with prefixes of 4 or 8 bytes.
bool startsWith(const std::uint8_t* b, std::initializer_list<std::uint8_t> prefix) {
    std::size_t i = 0;
    for (std::uint8_t value : prefix) {
        if (b[i++] != value) return false;
    }
    return true;
}

bool isPublicIpv6(const std::uint8_t* b) {
    static constexpr std::array<std::uint8_t, 10> zeros{};
    // ::a.b.c.d (compatible, and :: and ::1 among them) and ::ffff:a.b.c.d (mapped).
    if (std::memcmp(b, zeros.data(), zeros.size()) == 0) {
        if (b[10] == 0xff && b[11] == 0xff) return isPublicIpv4(b + 12);
        if (b[10] == 0 && b[11] == 0) return isPublicIpv4(b + 12) && !(b[12] == 0 && b[13] == 0);
        // Ten leading zero bytes followed by anything other than 0000 or ffff is refused outright.
        return false;
    }
    if (startsWith(b, {0x00, 0x64, 0xff, 0x9b})) return isPublicIpv4(b + 12);  // NAT64
    // The 0xfe mask keeps the top seven bits, so first bytes fc and fd both match.
    if ((b[0] & 0xfe) == 0xfc) return false;                                    // unique-local
    // The 0xc0 mask keeps the top two bits of the second byte: fe80 to febf is link-local and fec0
    // to feff is site-local.
    if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) return false;                    // link-local
    if (b[0] == 0xfe && (b[1] & 0xc0) == 0xc0) return false;                    // site-local
    if (b[0] == 0xff) return false;                                             // multicast
    if (startsWith(b, {0x20, 0x01, 0x0d, 0xb8})) return false;                  // documentation
    if (startsWith(b, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})) return false;  // discard
    return true;
}

}  // namespace

bool isPublicAddress(GInetAddress* address) {
    const auto* bytes = g_inet_address_to_bytes(address);
    // Any family other than IPv4 is read as 16 IPv6 bytes.
    if (g_inet_address_get_family(address) == G_SOCKET_FAMILY_IPV4) return isPublicIpv4(bytes);
    return isPublicIpv6(bytes);
}

bool mayDownloadFrom(GInetAddress* address, bool allowLoopback) {
    // Loopback is accepted only when the public test fails and allowLoopback is set.
    return isPublicAddress(address) || (allowLoopback && g_inet_address_get_is_loopback(address));
}

}  // namespace tavrin::net
