// The argument checks and the exact rejection texts pages see.
#include <stdexcept>

#include <gtest/gtest.h>

#include "bridge/args.h"
#include "bridge/registry.h"

namespace tavrin::bridge {
namespace {

// The text names the value's JSON kind. Integers and floats appear in backticks, strings in double
// quotes, arrays as "sequence" and objects as "map".
TEST(ArgumentTexts, ValuesAreDescribedByKind) {
    struct Case {
        Json value;
        const char* text;
    };
    const Case cases[] = {
        {nullptr, "invalid type: null, expected a string"},
        {true, "invalid type: boolean `true`, expected a string"},
        {5, "invalid type: integer `5`, expected a string"},
        {-3, "invalid type: integer `-3`, expected a string"},
        {1.5, "invalid type: floating point `1.5`, expected a string"},
        {Json::array({1}), "invalid type: sequence, expected a string"},
        {Json::object(), "invalid type: map, expected a string"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(typeMismatch(value, ArgType::String), text);
    EXPECT_EQ(typeMismatch("x", ArgType::List), "invalid type: string \"x\", expected a sequence");
}

TEST(ArgumentTexts, NamedCommandArguments) {
    // named() checks an object by key. A null argument is reported as a missing key, the same as
    // an empty object, while a key present with a null value is a type mismatch instead.
    ArgCheck check = named("write_html_to_clipboard", {{"text", ArgType::String}});
    EXPECT_EQ(check(Json{{"text", "<p>hi</p>"}}), std::nullopt);
    EXPECT_EQ(check(Json::object()),
              "invalid args `text` for command `write_html_to_clipboard`: command write_html_to_clipboard missing "
              "required key text");
    EXPECT_EQ(check(nullptr),
              "invalid args `text` for command `write_html_to_clipboard`: command write_html_to_clipboard missing "
              "required key text");
    EXPECT_EQ(check(Json{{"text", 5}}),
              "invalid args `text` for command `write_html_to_clipboard`: invalid type: integer `5`, expected a "
              "string");
    EXPECT_EQ(check(Json{{"text", nullptr}}),
              "invalid args `text` for command `write_html_to_clipboard`: invalid type: null, expected a string");
}

TEST(ArgumentTexts, PositionalOperationArguments) {
    // The false marks title as optional: it may be absent or null, but any other wrong type fails.
    // These messages name the operation without the word "command".
    ArgCheck check = positional("showMessage", {{"text", ArgType::String}, {"title", ArgType::String, false}});
    EXPECT_EQ(check(Json::array({"hello"})), std::nullopt);
    EXPECT_EQ(check(Json::array({"hello", nullptr})), std::nullopt);
    EXPECT_EQ(check(Json::array({"hello", "title"})), std::nullopt);
    EXPECT_EQ(check(Json::array()), "invalid args `text` for showMessage: missing required argument text");
    EXPECT_EQ(check(Json::array({"hello", 2})),
              "invalid args `title` for showMessage: invalid type: integer `2`, expected a string");
}

TEST(Registry, RefusesANameRegisteredTwice) {
    Registry registry([](const std::string& name) { return "no " + name; });
    auto handler = [](const Caller&, const Json&, Respond respond) { respond(Outcome::success()); };
    // The first registration stays in place; a second add of the same name throws
    // invalid_argument.
    registry.add("op", nullptr, handler);
    EXPECT_THROW(registry.add("op", nullptr, handler), std::invalid_argument);
    EXPECT_TRUE(registry.contains("op"));
}

TEST(Registry, AnswersUnknownNamesAndFailedChecksItself) {
    // Unknown names are answered with the text from the function given to the constructor.
    Registry registry([](const std::string& name) { return "command " + name + " not found"; });
    bool ran = false;
    registry.add("op", positional("op", {{"x", ArgType::String}}), [&](const Caller&, const Json&, Respond respond) {
        ran = true;
        respond(Outcome::success());
    });
    std::vector<Outcome> answers;
    auto collect = [&](Outcome outcome) { answers.push_back(std::move(outcome)); };
    registry.dispatch({"main"}, "nope", Json::array(), collect);
    // The check runs before the handler, so a failed check is answered by the registry and the
    // handler never runs.
    registry.dispatch({"main"}, "op", Json::array(), collect);
    EXPECT_FALSE(ran);
    registry.dispatch({"main"}, "op", Json::array({"x"}), collect);
    EXPECT_TRUE(ran);
    // Each dispatch answers exactly once, synchronously here, and in call order.
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].error, "command nope not found");
    EXPECT_EQ(answers[1].error, "invalid args `x` for op: missing required argument x");
    EXPECT_TRUE(answers[2].ok);
}

}  // namespace
}  // namespace tavrin::bridge
