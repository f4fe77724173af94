// The page's bridge script as a view receives it: the token and the operations
// the bridge answers written in, the names taken from the bridge itself.
#include "embed/bridge_script.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "test_support.h"

namespace tavrin::test {
namespace {

using embed::bridgeScript;

// The JSON list the script parses its operation names from.
Json offeredOperations(const std::string& script) {
    // Takes the text between the first "JSON.parse('" and the next "')". A missing marker gives
    // null, and text that does not parse gives a discarded value, so both fail the comparison with
    // the names.
    const std::string opening = "JSON.parse('";
    const auto start = script.find(opening);
    if (start == std::string::npos) return nullptr;
    const auto from = start + opening.size();
    const auto end = script.find("')", from);
    if (end == std::string::npos) return nullptr;
    return Json::parse(script.substr(from, end - from), nullptr, false);
}

// bridgeScript fills %BRIDGE_TOKEN% and %BRIDGE_OPERATIONS%, and it gives nullopt unless both
// placeholders appear.
TEST(BridgeScript, FillsBothPlacesOrRefuses) {
    struct Case {
        std::string source;
        std::vector<std::string> operations;
        std::optional<std::string> expected;
    };
    // An empty list is written as [], while a source lacking either placeholder, or empty, is
    // refused.
    const std::vector<Case> cases = {
        {"t='%BRIDGE_TOKEN%';o=JSON.parse('%BRIDGE_OPERATIONS%');", {"a", "bC"},
         R"(t='0f';o=JSON.parse('["a","bC"]');)"},
        {"t='%BRIDGE_TOKEN%';o=JSON.parse('%BRIDGE_OPERATIONS%');", {}, "t='0f';o=JSON.parse('[]');"},
        {"o=JSON.parse('%BRIDGE_OPERATIONS%');", {"a"}, std::nullopt},
        {"t='%BRIDGE_TOKEN%';", {"a"}, std::nullopt},
        {"", {}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(bridgeScript(c.source, "0f", c.operations), c.expected) << c.source;
}

TEST(BridgeScript, OffersEveryOperationTheBridgeAnswers) {
    TempDir home;
    FakeDesktop desktop;
    bridge::Bridge bridge{desktop, {home.path() / "data", home.path()}};
    // The names come from the bridge itself, so a new operation reaches the script without the
    // script being edited.
    const std::vector<std::string> names = bridge.operationNames();
    ASSERT_FALSE(names.empty());

    const std::string token(32, 'e');
    // The script file comes from the path compiled in as TAVRIN_BRIDGE_SCRIPT.
    const auto script = bridgeScript(readFile(TAVRIN_BRIDGE_SCRIPT), token, names);
    ASSERT_TRUE(script.has_value());
    // No placeholder is left unfilled.
    EXPECT_EQ(script->find("%BRIDGE_"), std::string::npos);
    EXPECT_NE(script->find("'" + token + "'"), std::string::npos);
    // The list in the script matches the bridge's names, in the same order.
    EXPECT_EQ(offeredOperations(*script), Json(names));
}

}  // namespace
}  // namespace tavrin::test
