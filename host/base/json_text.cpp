/*
 * Measures bracket depth in one pass over raw text, skipping string contents and their escapes, so
 * over-deep input is refused before parsing. Answers are dumped compactly, with invalid UTF-8
 * replaced.
 */
#include "base/json_text.h"

namespace tavrin {

bool exceedsJsonNesting(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{':
            if (++depth > limit) return true;
            break;
        case ']':
        case '}':
            // An unmatched closer never takes depth below zero, so "]]{{" still reaches depth 2.
            if (depth > 0) --depth;
            break;
        default: break;
        }
    }
    return false;
}

std::string answerText(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tavrin
