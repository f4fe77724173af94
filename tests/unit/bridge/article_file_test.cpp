// The kept article: whole whatever its size, never an older text over a newer
// one, and a failure said rather than swallowed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include <sys/stat.h>

#include "bridge/article_file.h"
#include "bridge/bridge.h"
#include "test_support.h"

namespace tavrin::test {
namespace {

class KeptArticle : public testing::Test {
protected:
    TempDir home;
    FakeDesktop desktop;
    std::filesystem::path dataDir = home.path() / "data";
    bridge::Bridge bridge{desktop, {dataDir, home.path()}};
};

TEST_F(KeptArticle, NothingKeptGivesNull) {
    Outcome outcome = callBridge(bridge, "loadArticle", Json::array());
    ASSERT_TRUE(outcome.ok) << describe(outcome);
    EXPECT_TRUE(outcome.value.is_null());
}

TEST_F(KeptArticle, AFiveMegabyteNonAsciiArticleComesBackWhole) {
    std::string article;
    while (article.size() < 5u << 20) article += "写作是一种修行 ✍️ émigré — ";
    ASSERT_TRUE(callBridge(bridge, "keepArticle", Json::array({article})).ok);
    EXPECT_EQ(readFile(dataDir / "lastArticle.md"), article);
    // Another run of the program reads what this one kept.
    bridge::Bridge next(desktop, {dataDir, home.path()});
    EXPECT_EQ(callBridge(next, "loadArticle", Json::array()).value["text"], article);
}

TEST_F(KeptArticle, TheTimeOfTheChangeComesBackWithTheText) {
    // A time in the past, as a change made before a slow write has.
    const std::int64_t time = 1700000000123;
    ASSERT_TRUE(callBridge(bridge, "keepArticle", Json::array({"timed", time})).ok);
    Outcome outcome = callBridge(bridge, "loadArticle", Json::array());
    ASSERT_TRUE(outcome.ok) << describe(outcome);
    EXPECT_EQ(outcome.value, Json({{"text", "timed"}, {"time", time}}));

    // Without a time, the file has that of its write.
    const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch()).count();
    ASSERT_TRUE(callBridge(bridge, "keepArticle", Json::array({"untimed"})).ok);
    const auto written = callBridge(bridge, "loadArticle", Json::array()).value["time"].get<std::int64_t>();
    EXPECT_GE(written, before - 1000);
}

TEST_F(KeptArticle, AnOddTimeIsRefusedAndNothingWritten) {
    for (const Json& time : {Json("1700000000000"), Json(-1), Json(1e300), Json::object(), Json(true)}) {
        Outcome outcome = callBridge(bridge, "keepArticle", Json::array({"text", time}));
        ASSERT_FALSE(outcome.ok) << time.dump();
        EXPECT_NE(outcome.error.find("invalid args `time` for keepArticle"), std::string::npos) << outcome.error;
    }
    EXPECT_TRUE(callBridge(bridge, "loadArticle", Json::array()).value.is_null());
}

TEST_F(KeptArticle, AFailureToWriteIsReported) {
    std::filesystem::create_directories(dataDir / "lastArticle.md");  // a folder where the file belongs
    Outcome outcome = callBridge(bridge, "keepArticle", Json::array({"text"}));
    ASSERT_FALSE(outcome.ok);
    EXPECT_NE(outcome.error.find("lastArticle.md"), std::string::npos) << outcome.error;
    EXPECT_FALSE(callBridge(bridge, "loadArticle", Json::array()).ok);
}

TEST(ArticleFile, AnOlderWriteNeverReplacesANewerOne) {
    TempDir home;
    bridge::ArticleFile file(home.path() / "a.md");
    const auto first = file.reserve();
    const auto second = file.reserve();
    EXPECT_FALSE(file.waitForWrites(std::chrono::milliseconds(1)));
    EXPECT_EQ(file.write(second, "newer"), "");
    EXPECT_EQ(file.write(first, "older"), "");
    EXPECT_EQ(file.read()->text, "newer");
    EXPECT_TRUE(file.waitForWrites(std::chrono::milliseconds(1)));
    // Nothing but the article itself is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path()), {}), 1);
}

}  // namespace
}  // namespace tavrin::test
