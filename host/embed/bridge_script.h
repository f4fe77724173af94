// The text of the page's bridge script as a view receives it: the view's token
// and the names of the operations the bridge answers written into their places,
// so the page is offered exactly what the registry holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::embed {

// nullopt when `source` lacks the place for the token or for the operations.
std::optional<std::string> bridgeScript(std::string_view source, std::string_view token,
                                        const std::vector<std::string>& operations);

}  // namespace tavrin::embed
