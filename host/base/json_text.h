// JSON text crossing the bridge: how deep outside JSON may nest before the host
// refuses it, and the one way an answer is written out for the page.
//
// nlohmann's serialiser and copy constructor recurse once per level, so text from
// outside (a server's answer, a page's call) is measured before it is parsed:
// a value that passed this check is safe to copy, dump and destroy anywhere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tavrin {

// Ordered, so records keep the order their fields were made in: database rows list
// their columns in the order of the query, response headers in the order received.
using Json = nlohmann::ordered_json;

// Far deeper than any record the program or the services it talks to use.
inline constexpr std::size_t kMaxJsonNesting = 512;

// Whether `text` opens more than `limit` arrays or objects inside each other.
// Brackets inside strings do not count; the text need not be valid JSON.
bool exceedsJsonNesting(std::string_view text, std::size_t limit = kMaxJsonNesting);

// The JSON text of an answer; invalid UTF-8 (from a file or a server) is replaced
// rather than making the answer fail.
std::string answerText(const Json& value);

}  // namespace tavrin
