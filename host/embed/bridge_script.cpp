#include "embed/bridge_script.h"

#include "base/json_text.h"

namespace tavrin::embed {
namespace {

constexpr std::string_view kTokenPlace = "%BRIDGE_TOKEN%";
// Sits inside a single-quoted string that the script parses as JSON: operation
// names are plain identifiers, so their JSON list holds no single quote.
constexpr std::string_view kOperationsPlace = "%BRIDGE_OPERATIONS%";

bool fill(std::string& text, std::string_view place, std::string_view value) {
    const auto at = text.find(place);
    if (at == std::string::npos) return false;
    text.replace(at, place.size(), value);
    return true;
}

}  // namespace

std::optional<std::string> bridgeScript(std::string_view source, std::string_view token,
                                        const std::vector<std::string>& operations) {
    std::string text(source);
    if (!fill(text, kTokenPlace, token)) return std::nullopt;
    if (!fill(text, kOperationsPlace, Json(operations).dump())) return std::nullopt;
    return text;
}

}  // namespace tavrin::embed
