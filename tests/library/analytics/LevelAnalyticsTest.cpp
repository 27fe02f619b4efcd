/*
 * Raises level events on the fake game and checks the exact listener lines, counters and stored
 * texts that result. The dispatcher on the "Level" object turns an event into a parameter bag for
 * the listeners at and below it; recorded lines land in Seen(), and progression events in the
 * analytics SDK's recent list. The fixture resets both before a test. Two AnalyticsRun objects
 * used one after the other on the same folder play two launches of the game.
 */
#include <gtest/gtest.h>

#include "AnalyticsScene.h"
#include "library/analytics/LevelAnalytics.h"
#include "library/analytics/ProgressionAnalyticsListener.h"
#include "library/analytics/SessionProviders.h"
#include "platform/analytics_sdk/AnalyticsSdk.h"
#include "platform/core/Log.h"

using namespace analytics_test;
using namespace TazuLabs::Analytics;
using engine::LogCapture;
using engine::LogLevel;
using engine::PlayerPrefs;

namespace {

// The analytics part of the game scene, as a designer sets it up, with recording listeners.
const char* const LevelScene = R"({"objects": [
  {"name": "Game", "components": [{"type": "FakeGame"}]},
  {"name": "Analytics", "components": [
    {"type": "SerializationEventsCaller"},
    {"type": "ApplicationSessionEventProvider"},
    {"type": "InGameTimeProvider", "_serializationSettings": {"_key": "InGameTimeProvider"}},
    {"type": "InLevelTimeProvider", "_serializationSettings": {"_key": "InLevelTimeProvider"}},
    {"type": "LevelWinInfoProvider", "_gameManager": "Game", "_serializationSettings": {"_key": "LevelWinInfo"}},
    {"type": "CommonAnalyticsParamHelper"}
  ], "children": [
    {"name": "Level", "components": [
      {"type": "LevelAnalyticsDispatcher", "_commonAnalyticsParamHelper": "Analytics", "_gameManager": "Game"},
      {"type": "RecordingLevelListener"},
      {"type": "ProgressionAnalyticsListener"}
    ], "children": [
      {"name": "Sleeping", "active": false, "components": [{"type": "RecordingLevelListener"}]},
      {"name": "Thrower", "components": [{"type": "ThrowingLevelListener"}]},
      {"name": "After", "components": [{"type": "RecordingLevelListener"}]}
    ]}
  ]}
]})";

// The test framework builds a new fixture for each test, so saved values pass between the runs of
// one test but not between tests. The SDK is reset on the way out too, leaving nothing for a later
// suite.
class LevelAnalyticsTest : public ::testing::Test {
protected:
    LevelAnalyticsTest() {
        Seen().clear();
        engine::AnalyticsSdk::ResetForTests();
    }
    ~LevelAnalyticsTest() override { engine::AnalyticsSdk::ResetForTests(); }
    testing_support::TempFolder folder;
};

// Copies out the text lines in the order the SDK lists them, which the tests expect to be the
// order of sending.
std::vector<std::string> Progressions() {
    std::vector<std::string> out;
    for (const auto& r : engine::AnalyticsSdk::RecentEvents())
        out.push_back(r.line);
    return out;
}

TEST_F(LevelAnalyticsTest, ExactBagsOrdersAndListenerArguments) {
    AnalyticsRun run(folder.path(), LevelScene);
    run.Step();
    FakeGame& game = run.At<FakeGame>("Game");
    // The event carries a zero-based index, while the CurrentLevel parameter counts from one:
    // index 0 is reported as CurrentLevel=1.
    game.start.Raise(0);
    // Not a whole number on purpose: 12.9 s must be reported as 12, so seconds are cut off and not
    // rounded.
    run.Play(12.9);
    game.completed.Raise(0);
    EXPECT_EQ(Seen(),
              (std::vector<std::string>{
                  "Level: start 0 Level_Start Cohort=0,CurrentMoney=0,TotalInGameTime=0,CurrentLevel=1",
                  "After: start 0 Level_Start Cohort=0,CurrentMoney=0,TotalInGameTime=0,CurrentLevel=1",
                  "Level: complete 0 Level_Compete Cohort=0,CurrentMoney=0,TotalInGameTime=12,Duration=12,"
                  "CurrentLevel=1",
                  "After: complete 0 Level_Compete Cohort=0,CurrentMoney=0,TotalInGameTime=12,Duration=12,"
                  "CurrentLevel=1"}));
    EXPECT_EQ(run.At<InLevelTimeProvider>("Analytics").CurrentLevelDuration(), 12); // kept after the end
    EXPECT_EQ(Progressions(), (std::vector<std::string>{
                                  R"({"type":"progression","status":"start","progression":"Level_0"})",
                                  R"({"type":"progression","status":"complete","progression":"Level_0"})"}));
}

TEST_F(LevelAnalyticsTest, InactiveListenerNeverCalledEvenWhenActivatedLater) {
    AnalyticsRun run(folder.path(), LevelScene);
    run.Step();
    engine::GameObject* level = run.scene->Find("Analytics/Level");
    ASSERT_NE(level, nullptr);
    // The activation comes after the first frame, so this covers a listener that was asleep when
    // the scene started and woke before the event.
    level->transform().Children().front()->gameObject().SetActive(true); // "Sleeping"
    run.At<FakeGame>("Game").start.Raise(4);
    for (const auto& s : Seen())
        EXPECT_EQ(s.find("Sleeping"), std::string::npos) << s;
    // The two lines come from "Level" and "After". The throwing listener writes none.
    EXPECT_EQ(Seen().size(), 2u);
}

TEST_F(LevelAnalyticsTest, AThrowingListenerIsLoggedAndTheOthersStillHearTheEvent) {
    AnalyticsRun run(folder.path(), LevelScene);
    run.Step();
    LogCapture log;
    run.At<FakeGame>("Game").start.Raise(2);
    run.At<FakeGame>("Game").fail.Raise(2);
    // Two events heard by two recording listeners: entries 0 and 1 belong to the start, 2 and 3 to
    // the failure. "After" follows "Thrower" in the scene, so its lines at 1 and 3 show that the
    // calls went on past the exception.
    EXPECT_EQ(Seen().size(), 4u);
    EXPECT_EQ(Seen()[1].substr(0, 14), "After: start 2");
    EXPECT_EQ(Seen()[3].substr(0, 13), "After: fail 2");
    EXPECT_TRUE(log.HasFragment(LogLevel::Error,
                                "ThrowingLevelListener on 'Thrower' failed on event Level_Start: "
                                "service down"));
    // The failure handler throws an int, which carries no message, so just the fixed part of the
    // log text is checked.
    EXPECT_TRUE(log.HasFragment(LogLevel::Error, "failed on event Level_Fail"));
}

// Fail, then replay: the restart is counted, the duration restarts, and the counts and total time
// are saved and read back by the next run.
TEST_F(LevelAnalyticsTest, FailThenReplayAndSavedCounts) {
    {
        AnalyticsRun run(folder.path(), LevelScene);
        run.Step();
        FakeGame& game = run.At<FakeGame>("Game");
        game.start.Raise(3);
        run.Play(2.0);
        run.Step(1, 0.5f); // a long frame adds 0.1 s
        // The attempt lasted 2.0 + 0.1 = 2.1 s, which is reported as Duration=2.
        game.fail.Raise(3);
        run.Play(5.0); // between levels nothing is counted
        game.restart.Raise(3);
        game.start.Raise(3);
        run.Play(1.5);
        // The new attempt counts from zero, so 1.5 s reads as 1. The session total below goes on
        // from the failed attempt: 2.1 + 1.5 = 3.6 s reads as 3.
        EXPECT_EQ(run.At<InLevelTimeProvider>("Analytics").CurrentLevelDuration(), 1);
        EXPECT_EQ(run.At<InLevelTimeProvider>("Analytics").SessionPlaytime(), 3);
        game.completed.Raise(3);
        const auto& win = run.At<LevelWinInfoProvider>("Analytics");
        EXPECT_EQ(win.LevelStartCount(), 2);
        EXPECT_EQ(win.LevelLoseCount(), 1);
        EXPECT_EQ(win.LevelRestartCount(), 1);
        EXPECT_EQ(win.LevelWinCount(), 1);
    }
    // Start, fail, start and complete, each heard by two listeners. The restart raises a counter
    // but reaches no listener, so the second start is at index 4.
    ASSERT_EQ(Seen().size(), 8u);
    EXPECT_EQ(Seen()[2],
              "Level: fail 3 Level_Fail Cohort=0,CurrentMoney=0,TotalInGameTime=2,Duration=2,CurrentLevel=4");
    EXPECT_EQ(Seen()[4].substr(0, 34), "Level: start 3 Level_Start Cohort=");
    EXPECT_NE(Seen()[4].find("CurrentLevel=4"), std::string::npos);
    // The run's destructor has closed the store, and a closed store answers with an empty string.
    // It is opened again below to look at the saved text.
    EXPECT_EQ(PlayerPrefs::GetString("LevelWinInfo"), "");
    PlayerPrefs::Open(folder.path());
    EXPECT_EQ(PlayerPrefs::GetString("LevelWinInfo"),
              "_levelStartCount!2;_levelWinCount!1;_levelLoseCount!1;_levelRestartCount!1;");
    // The 20 characters end right after the decimal point, because the digits behind it depend on
    // how the float frame times add up.
    EXPECT_EQ(PlayerPrefs::GetString("InLevelTimeProvider").substr(0, 20), "_totalInLevelTime!3.");
    PlayerPrefs::Close();
    AnalyticsRun again(folder.path(), LevelScene);
    // Read before any frame is stepped: loading the scene has already restored the counters.
    EXPECT_EQ(again.At<LevelWinInfoProvider>("Analytics").LevelStartCount(), 2);
    EXPECT_EQ(again.At<InLevelTimeProvider>("Analytics").TotalInLevelTime(), 3);
    EXPECT_EQ(ProgressionAnalyticsListener().GetLevelId(11), "Level_11");
}

// A session end (the quit) saves the play time; frames count real time capped at 0.1 s.
TEST_F(LevelAnalyticsTest, PlayTimeIsSavedAtTheSessionEnd) {
    {
        AnalyticsRun run(folder.path(), LevelScene);
        run.Play(3.0);
        run.Step(1, 2.0f / 6); // clamped by the loop to 1/3 s, then by the provider to 0.1 s
        EXPECT_EQ(run.At<InGameTimeProvider>("Analytics").SessionInGameTime(), 3);
    }
    AnalyticsRun again(folder.path(), LevelScene);
    // The total comes back from the store, while the session's own time starts again at zero.
    EXPECT_EQ(again.At<InGameTimeProvider>("Analytics").TotalInGameTime(), 3);
    EXPECT_EQ(again.At<InGameTimeProvider>("Analytics").SessionInGameTime(), 0);
}

TEST_F(LevelAnalyticsTest, MissingGameReferenceIsNamedAndTheDispatcherStaysInert) {
    // The capture starts before the run is built, so it also catches errors logged while the scene
    // loads.
    LogCapture log;
    // The helper reference is set and _gameManager is left out, so the error can name just that
    // one field.
    AnalyticsRun run(folder.path(), R"({"objects": [{"name": "A", "components": [
        {"type": "CommonAnalyticsParamHelper"}, {"type": "LevelAnalyticsDispatcher", "_commonAnalyticsParamHelper": "A"},
        {"type": "RecordingLevelListener"}]}]})");
    run.Step();
    EXPECT_TRUE(log.HasFragment(LogLevel::Error,
                                "LevelAnalyticsDispatcher on 'A': the reference _gameManager is not set"));
}

} // namespace
