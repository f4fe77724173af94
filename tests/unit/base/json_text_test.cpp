/*
 * Tests two JSON text helpers. exceedsJsonNesting counts bracket depth only outside string
 * literals, honours escaped quotes and backslashes, and measures stray closers without underflow.
 * answerText keeps the host's key insertion order and writes invalid UTF-8 as U+FFFD.
 */
#include <gtest/gtest.h>

#include "base/json_text.h"

namespace tavrin::test {
namespace {

TEST(JsonNesting, CountsOnlyBracketsOutsideStrings) {
    struct Case {
        std::string text;
        std::size_t limit;
        bool exceeds;
    };
    const std::vector<Case> cases = {
        {"[]", 1, false},
        {"[[]]", 1, true},
        {R"({"a":{"b":[1]}})", 3, false},
        {R"({"a":{"b":[1]}})", 2, true},
        {R"(["[[[[", "{{{{"])", 1, false},
        {R"(["\"[[[["])", 1, false},
        {R"(["\\", [[]]])", 2, true},
        {"[][][][]", 1, false},
        {"]]]][[", 1, true},  // not JSON, still measured without underflow
        {std::string(513, '[') + std::string(513, ']'), 512, true},
        {std::string(512, '[') + std::string(512, ']'), 512, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exceedsJsonNesting(c.text, c.limit), c.exceeds) << c.text;
    }
}

TEST(AnswerText, KeepsTheOrderTheHostBuiltAndReplacesBadUtf8) {
    Json record = Json::object();
    record["z"] = 1;
    record["a"] = std::string("x\xff", 2);
    // The lone 0xff byte becomes EF BF BD, the UTF-8 encoding of U+FFFD, and "z" stays before "a".
    EXPECT_EQ(answerText(record), "{\"z\":1,\"a\":\"x\xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace tavrin::test
