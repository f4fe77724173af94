// drawDiagram: the request's checks, the painter's answers as the page hears them, and
// the sources whose drawing ran past the budget, remembered across starts.
#include <gtest/gtest.h>

#include <deque>

#include "bridge/bridge.h"
#include "bridge/diagram_painter.h"
#include "bridge/diagram_timeouts.h"
#include "test_support.h"

namespace tavrin::test {
namespace {

using bridge::DiagramDrawing;

// Answers each drawing as told, in order, and notes the requests.
class ScriptedPainter : public bridge::DiagramPainter {
public:
    // Each draw pops the front answer, so a test queues exactly as many answers as the draws it
    // expects.
    std::deque<DiagramDrawing> answers;
    std::vector<Json> requests;

    // done runs before draw returns, so callBridge already has the outcome when it comes back.
    void draw(Json request, std::function<void(DiagramDrawing)> done) override {
        requests.push_back(std::move(request));
        DiagramDrawing next = answers.front();
        answers.pop_front();
        done(std::move(next));
    }
};

// The painter lives in the fixture so it outlasts each Bridge, keeping its queued answers and
// recorded requests across restarts.
class DrawDiagram : public testing::Test {
protected:
    TempDir home;
    FakeDesktop desktop;
    std::shared_ptr<ScriptedPainter> painter = std::make_shared<ScriptedPainter>();

    // Data and resource directories are both home, so a second start reads what the first one
    // kept.
    std::unique_ptr<bridge::Bridge> start() {
        auto bridge = std::make_unique<bridge::Bridge>(desktop, bridge::BridgeConfig{home.path(), home.path()});
        bridge->setDiagramPainter(painter);
        return bridge;
    }
    // A well-formed request: one object with source, id, theme and themeVariables, as the only
    // element of the argument array.
    static Json request(const std::string& source) {
        return Json::array({{{"source", source}, {"id", "tavrin-diagram-1"}, {"theme", "neutral"},
                             {"themeVariables", Json::object()}}});
    }
};

// Each malformed request is refused before it reaches the painter, and every error names
// drawDiagram. A 300000-character source is over the bound.
TEST_F(DrawDiagram, RefusesMalformedRequests) {
    auto bridge = start();
    const std::vector<std::pair<const char*, Json>> cases = {
        {"no source", Json::array({{{"id", "a"}, {"theme", "neutral"}}})},
        {"an id that could close an attribute", Json::array({{{"source", "graph TD"}, {"id", "a\" x"}, {"theme", "neutral"}}})},
        {"an unknown theme", Json::array({{{"source", "graph TD"}, {"id", "a"}, {"theme", "dark"}}})},
        {"a source past the bound", Json::array({{{"source", std::string(300000, 'a')}, {"id", "a"}, {"theme", "base"}}})},
        {"no record", Json::array({"graph TD"})},
    };
    for (const auto& [name, args] : cases) {
        const Outcome outcome = callBridge(*bridge, "drawDiagram", args);
        EXPECT_FALSE(outcome.ok) << name;
        EXPECT_NE(outcome.error.find("drawDiagram"), std::string::npos) << name << ": " << outcome.error;
    }
    EXPECT_TRUE(painter->requests.empty());
}

// An Answered drawing passes the painter's value through unchanged. A Failed one becomes a
// rejection carrying the painter's message. The source reaches the painter unaltered.
TEST_F(DrawDiagram, PassesThePaintersAnswerOn) {
    auto bridge = start();
    painter->answers.push_back({DiagramDrawing::Ended::Answered, Json{{"svg", "<svg/>"}}, {}});
    painter->answers.push_back({DiagramDrawing::Ended::Failed, nullptr, "the diagram's drawing process ended"});
    const Outcome drawn = callBridge(*bridge, "drawDiagram", request("graph TD\n A-->B"));
    EXPECT_EQ(describe(drawn), R"({"svg":"<svg/>"})");
    const Outcome failed = callBridge(*bridge, "drawDiagram", request("graph TD\n A-->C"));
    EXPECT_EQ(describe(failed), "rejected: the diagram's drawing process ended");
    ASSERT_EQ(painter->requests.size(), 2u);
    EXPECT_EQ(painter->requests[0]["source"], "graph TD\n A-->B");
}

// The timeout is kept in the data directory. After the restart, the same source is answered with
// remembered:true and the painter is not called, since there is still one request. A changed
// source is drawn again.
TEST_F(DrawDiagram, ASourceThatTimedOutIsNotDrawnAgainAfterARestartUntilItChanges) {
    {
        auto bridge = start();
        painter->answers.push_back({DiagramDrawing::Ended::TimedOut, nullptr, {}});
        EXPECT_EQ(describe(callBridge(*bridge, "drawDiagram", request("slow"))), R"({"timedOut":true})");
    }
    auto bridge = start();
    EXPECT_EQ(describe(callBridge(*bridge, "drawDiagram", request("slow"))), R"({"remembered":true,"timedOut":true})");
    EXPECT_EQ(painter->requests.size(), 1u);
    painter->answers.push_back({DiagramDrawing::Ended::Answered, Json{{"svg", "<svg/>"}}, {}});
    EXPECT_EQ(describe(callBridge(*bridge, "drawDiagram", request("slow, changed"))), R"({"svg":"<svg/>"})");
}

// Remembering kLimit+1 sources drops the oldest one, source 0. Rewriting the file shows it is read
// again on each query. A line that is not a key() value matches nothing, even the source text it
// spells.
TEST(DiagramTimeouts, KeepsTheNewestAndReadsNoForeignLines) {
    TempDir home;
    const auto file = home.path() / "diagram-timeouts";
    bridge::DiagramTimeouts timeouts(file);
    for (std::size_t i = 0; i <= bridge::DiagramTimeouts::kLimit; ++i) {
        // An empty string means the write succeeded.
        ASSERT_EQ(timeouts.remember("source " + std::to_string(i)), "");
    }
    EXPECT_FALSE(timeouts.timedOut("source 0"));
    EXPECT_TRUE(timeouts.timedOut("source 1"));
    EXPECT_TRUE(timeouts.timedOut("source " + std::to_string(bridge::DiagramTimeouts::kLimit)));
    writeFile(file, "not a hash\n" + bridge::DiagramTimeouts::key("kept") + "\n");
    EXPECT_TRUE(timeouts.timedOut("kept"));
    EXPECT_FALSE(timeouts.timedOut("not a hash"));
}

}  // namespace
}  // namespace tavrin::test
