// The record of web process ends that decides when a window's page starts safe.
#include <gtest/gtest.h>

#include "bridge/bridge.h"
#include "bridge/crash_record.h"
#include "test_support.h"

namespace tavrin::test {
namespace {

using bridge::CrashRecord;
using namespace std::chrono_literals;

// A fixed time far from the clock's epoch, so every case is built from offsets and none depends on
// the real clock.
const CrashRecord::Clock::time_point t0{std::chrono::hours(24 * 365 * 50)};

class CrashRecords : public testing::Test {
protected:
    TempDir home;
    std::filesystem::path file = home.path() / "web-process-ends";
};

// Only the two newest ends count, and they must be less than a minute apart: 59999 ms is safe, 60
// s is not. So 0, 2h, 2h+5s is safe, and 0, 1s, 2h is not. A second end stamped earlier than the
// first still counts as close.
TEST_F(CrashRecords, TwoEndsWithinTheLoopWindowStartTheNextLoadSafe) {
    struct Case {
        const char* name;
        std::vector<std::chrono::milliseconds> ends;  // after t0
        bool safe;
    };
    const std::vector<Case> cases = {
        {"none", {}, false},
        {"one", {0ms}, false},
        {"two, 1 s apart", {0ms, 1s}, true},
        {"two, just inside", {0ms, 59999ms}, true},
        {"two, a minute apart", {0ms, 60s}, false},
        {"two, an hour apart", {0ms, 1h}, false},
        {"a loop after an old end", {0ms, 2h, 2h + 5s}, true},
        {"an old loop, then one more end", {0ms, 1s, 2h}, false},
        {"the clock set back between them", {10s, 0ms}, true},
    };
    for (const auto& [name, ends, safe] : cases) {
        // The record persists to this file, so it is removed to keep each case's ends from
        // carrying into the next.
        std::filesystem::remove(file);
        CrashRecord record(file);
        for (const auto end : ends) record.noteAbnormalEnd("main", t0 + end);
        EXPECT_EQ(record.startsSafe("main"), safe) << name;
        // Another window's ends count for that window only.
        EXPECT_FALSE(record.startsSafe("about")) << name;
    }
}

// Each record reads the file when built and keeps its noted ends there. One end from the first run
// plus one from the second, 3 s apart, make a safe start for the third run.
TEST_F(CrashRecords, TheRecordOutlivesTheProgram) {
    {
        CrashRecord first(file);
        first.noteAbnormalEnd("main", t0);
    }
    {
        CrashRecord second(file);
        EXPECT_FALSE(second.startsSafe("main"));
        second.noteAbnormalEnd("main", t0 + 3s);
    }
    CrashRecord third(file);
    EXPECT_TRUE(third.startsSafe("main"));
}

// forget clears "main" only, both in memory and in the file, as the fresh record shows. Afterwards
// a single new end is not enough.
TEST_F(CrashRecords, GoingOnTakesTwoMoreEndsBeforeTheNextSafeStart) {
    CrashRecord record(file);
    record.noteAbnormalEnd("main", t0);
    record.noteAbnormalEnd("main", t0 + 1s);
    record.noteAbnormalEnd("about", t0);
    record.noteAbnormalEnd("about", t0 + 1s);
    record.forget("main");
    EXPECT_FALSE(record.startsSafe("main"));
    EXPECT_TRUE(record.startsSafe("about"));
    EXPECT_FALSE(CrashRecord(file).startsSafe("main"));

    // A page that still ends its process is back to a safe start after two more ends.
    record.noteAbnormalEnd("main", t0 + 10min);
    EXPECT_FALSE(record.startsSafe("main"));
    record.noteAbnormalEnd("main", t0 + 10min + 2s);
    EXPECT_TRUE(record.startsSafe("main"));
}

// Lines without a valid time, window names that don't match, and path-like names are all ignored.
// A file past the size limit is ignored entirely.
TEST_F(CrashRecords, ADamagedOrForeignFileCountsAsNoEnds) {
    const std::vector<std::string> files = {
        "",
        "main\nmain x\n",
        "MAIN 1000\nMAIN 2000\n",
        "../main 1000\n../main 2000\n",
        std::string(5000, '\n') + "main 1000\nmain 2000\n",  // past the size a record can have
    };
    for (const auto& contents : files) {
        writeFile(file, contents);
        CrashRecord record(file);
        EXPECT_FALSE(record.startsSafe("main")) << contents.substr(0, 40);
    }
    // A bad line among good ones is skipped, and the rest still count.
    writeFile(file, "garbage\nmain 1000\nmain 2000\n");
    EXPECT_TRUE(CrashRecord(file).startsSafe("main"));
}

// leaveSafeMode forgets only the calling window, returns null and updates the file.
TEST_F(CrashRecords, LeavingSafeModeForgetsTheCallersWindowOnly) {
    FakeDesktop desktop;
    bridge::Bridge bridge{desktop, {home.path() / "data", home.path() / "app"}};
    auto& record = bridge.crashRecord();
    for (const char* window : {"main", "about"}) {
        record.noteAbnormalEnd(window, t0);
        record.noteAbnormalEnd(window, t0 + 1s);
    }
    const Outcome left = callBridge(bridge, "leaveSafeMode", Json::array(), "main");
    EXPECT_TRUE(left.ok) << describe(left);
    EXPECT_TRUE(left.value.is_null());
    EXPECT_FALSE(record.startsSafe("main"));
    EXPECT_TRUE(record.startsSafe("about"));
    EXPECT_FALSE(bridge::CrashRecord(record.file()).startsSafe("main"));
}

}  // namespace
}  // namespace tavrin::test
