#include "bridge/link_pattern.h"

#include <regex>
#include <string>

namespace tavrin::bridge {

bool isOpenableLink(std::string_view address) {
    static const std::regex pattern(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)", std::regex::ECMAScript);
    // A line break would let the pattern's `^` and `.` reason about only part of it.
    if (address.find_first_of("\r\n") != std::string_view::npos) return false;
    return std::regex_search(address.begin(), address.end(), pattern);
}

}  // namespace tavrin::bridge
