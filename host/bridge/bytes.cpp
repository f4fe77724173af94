/*
 * Turns the two forms in which pages send byte strings into a std::string, and turns bytes back
 * into a list for the page. decodeBytes accepts either a JSON list of integers 0..255 or an object
 * whose one key is "$base64" with a text value; the base64 text is checked character by character
 * before GLib decodes it.
 */
#include "bridge/bytes.h"

#include <glib.h>

#include "base/glib_handles.h"

namespace tavrin::bridge {
namespace {

// Admits only base64 letters and digits, '+', '/', '=' and whitespace, so any other character
// makes the whole value unreadable instead of reaching the decoder.
bool isBase64Text(const std::string& text) {
    for (unsigned char c : text) {
        if (!(g_ascii_isalnum(c) || c == '+' || c == '/' || c == '=' || g_ascii_isspace(c))) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> decodeBytes(const Json& value) {
    if (value.is_array()) {
        std::string bytes;
        bytes.reserve(value.size());
        for (const Json& item : value) {
            if (!item.is_number_integer() && !item.is_number_unsigned()) return std::nullopt;
            auto number = item.get<std::int64_t>();
            // Floats are already refused above; this range check keeps values like 256 or -1 from
            // wrapping when narrowed to char.
            if (number < 0 || number > 255) return std::nullopt;
            bytes += static_cast<char>(number);
        }
        return bytes;
    }
    if (value.is_object() && value.size() == 1 && value.contains("$base64") && value["$base64"].is_string()) {
        const auto& text = value["$base64"].get_ref<const std::string&>();
        if (!isBase64Text(text)) return std::nullopt;
        gsize size = 0;
        GCharPtr data(reinterpret_cast<gchar*>(g_base64_decode(text.c_str(), &size)));
        // The length comes from the decoder's out-parameter, since the bytes may contain zeros; a
        // null data pointer gives an empty string rather than a read through null.
        return std::string(data.get() == nullptr ? "" : data.get(), data.get() == nullptr ? 0 : size);
    }
    return std::nullopt;
}

Json byteList(const std::string& bytes) {
    Json list = Json::array();
    // Iterating as unsigned char gives every byte as 0..255, never negative, matching what
    // decodeBytes accepts.
    for (unsigned char byte : bytes) list.push_back(byte);
    return list;
}

}  // namespace tavrin::bridge
