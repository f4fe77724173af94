// The credential store when no Secret Service answers. The whole-program tests
// cover a real keyring; here the session bus points at nowhere, so every call
// must reject with a clear text, and never with the secret in it.
#include <cstdlib>

#include <gtest/gtest.h>

#include "bridge/bridge.h"
#include "test_support.h"

namespace tavrin::test {
namespace {

class SecretsWithoutService : public testing::Test {
protected:
    TempDir home;
    FakeDesktop desktop;
    bridge::Bridge bridge{desktop, {home.path() / "data", home.path() / "resources"}};
};

TEST_F(SecretsWithoutService, StoreRejectsWithoutEchoingTheSecret) {
    Outcome outcome = callBridge(bridge, "storeSecret", Json::array({"wechat-app-secret", "s3cr3t-value"}));
    ASSERT_FALSE(outcome.ok) << describe(outcome);
    EXPECT_EQ(outcome.error.rfind("credential store unavailable: ", 0), 0u) << outcome.error;
    EXPECT_EQ(outcome.error.find("s3cr3t-value"), std::string::npos);
}

TEST_F(SecretsWithoutService, ReadAndDeleteReject) {
    for (const char* op : {"readSecret", "deleteSecret"}) {
        Outcome outcome = callBridge(bridge, op, Json::array({"wechat-app-secret"}));
        ASSERT_FALSE(outcome.ok) << op << " " << describe(outcome);
        EXPECT_EQ(outcome.error.rfind("credential store unavailable: ", 0), 0u) << outcome.error;
    }
}

TEST_F(SecretsWithoutService, ASecretOfTheWrongTypeIsNotRepeated) {
    Outcome outcome = callBridge(bridge, "storeSecret", Json::array({"token", 987654321}));
    ASSERT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "invalid args `text` for storeSecret: invalid type, expected a string");
}

}  // namespace
}  // namespace tavrin::test

int main(int argc, char** argv) {
    // Before anything connects: no bus there, and no X display to autolaunch one.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavrin-test-bus", 1);
    unsetenv("DISPLAY");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
