// Byte strings as pages send them: a list of numbers 0..255, or {"$base64": "..."}
// (the injected bridge script sends a Uint8Array that way, which keeps large
// images small on the wire).
#pragma once

#include <optional>
#include <string>

#include "bridge/operation.h"

namespace tavrin::bridge {

// The bytes, or nullopt when `value` is neither form (or a number is out of range).
std::optional<std::string> decodeBytes(const Json& value);

// A list of byte values, as pages receive binary data.
Json byteList(const std::string& bytes);

}  // namespace tavrin::bridge
