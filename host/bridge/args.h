// Declarative argument checks for bridge operations and host commands, and the
// rejection texts they produce.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bridge/operation.h"
#include "bridge/registry.h"

namespace tavrin::bridge {

enum class ArgType { String, Boolean, Record, List, Any };

struct Param {
    std::string name;
    ArgType type;
    bool required = true;  // an optional argument may also be null
    bool secret = false;   // its value is never repeated in a rejection text
};

// How a JSON value reads in a type complaint: "integer `5`", "boolean `true`",
// "null", "sequence", "map", "string \"x\"".
std::string describeValue(const Json& value);
// "invalid type: integer `5`, expected a string"
std::string typeMismatch(const Json& value, ArgType expected);

// For operations: the positional argument list. Rejection texts read
// "invalid args `url` for httpFetch: missing required argument url".
ArgCheck positional(std::string operation, std::vector<Param> params);

// For host commands: a record of named arguments. Rejection texts read
// "invalid args `text` for command `write_html_to_clipboard`: command
// write_html_to_clipboard missing required key text".
ArgCheck named(std::string command, std::vector<Param> params);

// The positional argument at `index`, or null when the page passed fewer.
const Json& argAt(const Json& args, std::size_t index);

}  // namespace tavrin::bridge
