// Which network addresses a picture named by an article may be downloaded from: the
// public internet only, never this computer, its private networks or link-local ones
// (an article someone sends must not make the program read a service near the writer
// and upload its answer).
#pragma once

#include <gio/gio.h>

namespace tavrin::net {

// Whether `address` belongs to the public internet: not unspecified, loopback,
// private (10/8, 172.16/12, 192.168/16, 100.64/10), link-local (169.254/16, fe80::/10),
// unique-local (fc00::/7), site-local (fec0::/10), multicast or reserved. IPv4 held in
// an IPv6 address (mapped, compatible, NAT64) is judged as the IPv4 address.
bool isPublicAddress(GInetAddress* address);

// isPublicAddress, or loopback when `allowLoopback` (tests serve pictures from there).
bool mayDownloadFrom(GInetAddress* address, bool allowLoopback);

}  // namespace tavrin::net
