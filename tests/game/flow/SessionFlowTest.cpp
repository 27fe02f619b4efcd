// The session spine on the real game scene: first touch, win, loss, replay, next level and the saved
// level index across runs, with the real SQLite store in a temporary data folder.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/flow/GameConfig.h"
#include "game/flow/WinTextController.h"
#include "game/presentation/RadarManager.h"
#include "game/presentation/ScreenWrongActionFeedback.h"
#include "game/support/GameSession.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/WorldText.h"

using namespace spine_test;

namespace {

class SessionFlow : public ::testing::Test {
protected:
    TempFolder data{"session"};
};

TEST_F(SessionFlow, TheSceneHoldsEachServiceOnce) {
    engine::LogCapture capture;
    GameSession s(data.Path());
    s.Step(2);
    EXPECT_NE(GameManager::Instance(), nullptr);
    EXPECT_NE(LevelManager::Instance(), nullptr);
    EXPECT_NE(LevelCompleteDetector::Instance(), nullptr);
    EXPECT_NE(UIController::Instance(), nullptr);
    EXPECT_NE(ScreenWrongActionFeedback::Instance(), nullptr);
    ASSERT_NE(RadarManager::Instance(), nullptr);
    // The target pointer follows no target in this game: its images stay hidden.
    EXPECT_FALSE(s.ComponentAt<engine::Image>("UI/Target Pointer/Indicator/Ring").Enabled());
    EXPECT_NE(TazuLabs::TimerUpdater::Instance(), nullptr);
    ASSERT_NE(MainPlayerProvider::Instance(), nullptr);
    EXPECT_NE(MainPlayerProvider::Instance()->GetPlayer(), nullptr);
    EXPECT_NE(GameConfigProvider::Config(), nullptr);
    EXPECT_EQ(capture.Count(engine::LogLevel::Warning), 0u);
    EXPECT_EQ(capture.Count(engine::LogLevel::Error), 0u);
}

TEST_F(SessionFlow, OnlyATouchAfterFrame30StartsTheSavedLevel) {
    GameSession s(data.Path());
    EventLog log;
    log.Watch(s);
    s.Step();
    EXPECT_EQ(log.lines, std::vector<std::string>{"Loaded"}); // the saved level (0) is loaded on frame 1
    EXPECT_TRUE(s.IsActive("UI/Tutorial"));
    EXPECT_EQ(s.TextAt("UI/HUD/Level Text"), "Lv. 1");
    EXPECT_EQ(s.LevelInstances(), std::vector<std::string>{"Tutorial"});

    // A tap that ends before frame 31 does nothing, nor does a press on frame 30.
    engine::Input::FeedPointerDown({270, 300});
    s.Step(5);
    engine::Input::FeedPointerUp({270, 300});
    s.StepToFrame(29);
    engine::Input::FeedPointerDown({270, 300});
    s.StepToFrame(30);
    EXPECT_FALSE(s.Game().IsGameStarted());
    EXPECT_EQ(log.Count("Start(0)"), 0);

    // Still held on frame 31: play starts, once.
    s.Step();
    EXPECT_EQ(engine::Time::FrameCount(), 31);
    EXPECT_TRUE(s.Game().IsGameStarted());
    EXPECT_FALSE(s.IsActive("UI/Tutorial"));
    EXPECT_EQ(s.TextAt("UI/HUD/Level Text"), "Lv. 1");
    engine::Input::FeedPointerUp({270, 300});
    s.Step();
    engine::Input::FeedPointerDown({270, 300});
    s.Step(3);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Loaded", "Start(0)"}));
    EXPECT_EQ(s.Game().KilledEnemyCount(), 0);
}

TEST_F(SessionFlow, ReachingTheFinishCompletesOnceSavesAndTheNextRunResumesThere) {
    {
        GameSession s(data.Path());
        EventLog log;
        log.Watch(s);
        s.StartByTouch();
        const float finish = s.Detector().FinishZ();
        EXPECT_FLOAT_EQ(s.Detector().InitialDistanceZ(), finish - s.ThePlayer().transform().Position().z);

        std::vector<float> reported;
        auto progress = s.Levels().LevelProgressUpdateEvent.Connect([&](float p) { reported.push_back(p); });
        s.MovePlayerToZ(s.Detector().InitialPosition().z + 0.25f * s.Detector().InitialDistanceZ());
        s.Step();
        EXPECT_NEAR(s.ComponentAt<engine::Slider>("UI/HUD/Progress").Value(), 0.25f, 1e-3f);
        s.Step(9); // reported every frame of play, changed or not
        ASSERT_EQ(reported.size(), 10u);
        EXPECT_NEAR(reported.back(), 0.25f, 1e-3f);
        s.MovePlayerToZ(s.Detector().InitialPosition().z - 5); // behind the start
        s.Step();
        EXPECT_FLOAT_EQ(reported.back(), 0.0f);

        log.Clear();
        int savedAtLevelUp = -1;
        bool playingAtCompleted = true;
        auto up = s.Levels().LevelUpEvent.Connect(
            [&](int) { savedAtLevelUp = engine::PlayerPrefs::GetInt("CurrentLevel", -1); });
        auto done =
            s.Game().LevelCompletedEvent.Connect([&](int) { playingAtCompleted = s.Game().IsGameStarted(); });
        s.MovePlayerToZ(finish + 30); // well past the line
        s.Step();
        EXPECT_EQ(log.lines, (std::vector<std::string>{"LevelUp(1)", "Completed(0)"}));
        EXPECT_EQ(log.detectorCompleted, 1);
        EXPECT_EQ(savedAtLevelUp, 1); // saved before the level-up event
        EXPECT_FALSE(playingAtCompleted);
        EXPECT_FALSE(s.Game().IsGameStarted());
        EXPECT_TRUE(s.IsActive("UI/Level Up")); // in the same frame as the win
        EXPECT_FLOAT_EQ(s.ComponentAt<engine::Slider>("UI/HUD/Progress").Value(), 1.0f);
        EXPECT_EQ(s.Levels().CurrentLevelIndex(), 0); // advanced only by the next-level button
        EXPECT_EQ(engine::PlayerPrefs::GetInt("CurrentLevel", -1), 1);

        s.Step(30);
        s.Health().TakeDamage(1000); // a death after the win is no failure
        s.Step(30);
        EXPECT_EQ(log.detectorCompleted, 1);
        EXPECT_EQ(log.detectorFailed, 0);
        EXPECT_EQ(log.Count("Failed"), 0);
        EXPECT_FALSE(s.IsActive("UI/Game Over"));
    }
    // The index is on disk: a new run on the same folder loads and starts index 1.
    GameSession again(data.Path());
    EventLog log;
    log.Watch(again);
    again.Step();
    EXPECT_EQ(again.Levels().CurrentLevelIndex(), 1);
    EXPECT_EQ(again.TextAt("UI/HUD/Level Text"), "Lv. 2");
    EXPECT_EQ(again.LevelInstances(), std::vector<std::string>{"First Post"});
    again.StartByTouch();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Loaded", "Start(1)"}));
}

TEST_F(SessionFlow, DeathDuringPlayFailsOnceAndReplayRestartsTheSameLevel) {
    GameSession s(data.Path());
    EventLog log;
    log.Watch(s);
    s.StartByTouch();
    s.Game().AddKilledEnemy();
    s.Game().AddKilledEnemy();
    log.Clear();

    s.Health().TakeDamage(100);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Failed", "Fail(0)"}));
    EXPECT_EQ(log.detectorFailed, 1);
    EXPECT_FALSE(s.Game().IsGameStarted());
    s.Health().TakeDamage(5); // repeated death reports raise nothing more
    EXPECT_EQ(log.Count("Fail(0)"), 1);

    // The game-over panel comes 0.1 s after the loss, with the kill count.
    s.Step(1, 0.05f);
    EXPECT_FALSE(s.IsActive("UI/Game Over"));
    s.Step(1, 0.06f);
    EXPECT_TRUE(s.IsActive("UI/Game Over"));
    EXPECT_EQ(s.TextAt("UI/Game Over/Kills/Text"), "x2");

    // A lost level no longer measures progress, so it cannot be won any more.
    s.MovePlayerToZ(s.Detector().FinishZ() + 10);
    s.Step(3);
    EXPECT_EQ(log.detectorCompleted, 0);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("CurrentLevel", -1), 0); // as the first launch seeded it

    log.Clear();
    s.Step(30);                                        // the kill-count pop has played
    s.MovePlayerToZ(s.Detector().InitialPosition().z); // (the steering's reset puts the body back)
    s.Tap("UI/Game Over/Replay Button");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Restart(0)", "Loaded", "Start(0)"}));
    EXPECT_FALSE(s.IsActive("UI/Game Over"));
    EXPECT_FALSE(s.IsActive("UI/Tutorial"));
    EXPECT_TRUE(s.Game().IsGameStarted());
    EXPECT_EQ(s.Game().KilledEnemyCount(), 0);
    EXPECT_FLOAT_EQ(s.Health().Health(), s.Health().InitialHealth()); // the group resetter ran
    EXPECT_EQ(s.LevelInstances(), std::vector<std::string>{"Tutorial"});
}

TEST_F(SessionFlow, NextLevelButtonLoadsAndStartsTheFollowingLevel) {
    GameSession s(data.Path());
    EventLog log;
    log.Watch(s);
    s.StartByTouch();
    s.MovePlayerToZ(s.Detector().FinishZ() + 1);
    s.Step();
    ASSERT_TRUE(s.IsActive("UI/Level Up"));
    s.Step(40);
    log.Clear();
    s.Tap("UI/Level Up/Next Button");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Loaded", "Start(1)"}));
    EXPECT_FALSE(s.IsActive("UI/Level Up"));
    EXPECT_TRUE(s.Game().IsGameStarted());
    EXPECT_EQ(s.Levels().CurrentLevelIndex(), 1);
    EXPECT_EQ(s.TextAt("UI/HUD/Level Text"), "Lv. 2");
    EXPECT_EQ(s.LevelInstances(), std::vector<std::string>{"First Post"});
    // Level number 2 plays at its place in the configuration's level range.
    const GameConfig& config = *GameConfigProvider::Config();
    const FloatRange range = config.levelRange;
    EXPECT_FLOAT_EQ(config.difficulty, config.difficultyCurve.Evaluate(std::clamp(
                                           (2 - range.min) / (range.max - range.min), 0.0f, 1.0f)));
    // The finish line followed the new level: progress starts over.
    s.MovePlayerToZ(s.Detector().InitialPosition().z);
    s.Step();
    EXPECT_NEAR(s.ComponentAt<engine::Slider>("UI/HUD/Progress").Value(), 0.0f, 1e-4f);
    EXPECT_GT(s.Detector().FinishZ(), 0.0f);
}

TEST_F(SessionFlow, TheCaptiveCheersOnAWinAndIsSadAgainAfterTheNextLoad) {
    GameSession s(data.Path());
    s.StartByTouch();
    engine::Transform& bubble = s.Object("Finish Line/Girl/Speech Bubble").transform();
    EXPECT_NEAR(bubble.LocalScale().x, 1.3f, 1e-4f); // popped in 0.2 s after the first frame
    auto& face = s.ComponentAt<engine::SkinnedMeshBlendShapes>("Finish Line/Girl");
    auto& animator = s.ComponentAt<engine::Animator>("Finish Line/Girl");
    EXPECT_FLOAT_EQ(face.GetBlendShapeWeight(2), 100);
    EXPECT_TRUE(s.IsActive("Finish Line/Girl/Railing"));
    s.MovePlayerToZ(s.Detector().FinishZ() + 1);
    s.Step();
    EXPECT_FLOAT_EQ(face.GetBlendShapeWeight(0), 100);
    EXPECT_FLOAT_EQ(face.GetBlendShapeWeight(2), 0);
    EXPECT_EQ(animator.TriggerCount("Happy"), 1); // the captive's pose driver consumes it
    EXPECT_FALSE(s.IsActive("Finish Line/Girl/Railing"));
    EXPECT_FALSE(s.ComponentAt<engine::ParticleSystem>("Finish Line/Girl/Tears").IsEmitting());
    EXPECT_TRUE(s.ComponentAt<engine::ParticleSystem>("Finish Line/Win Effects/Confetti Middle").IsPlaying());
    s.Step(40);
    EXPECT_NEAR(bubble.LocalScale().x, 0, 1e-4f);
    s.Tap("UI/Level Up/Next Button");
    EXPECT_FLOAT_EQ(face.GetBlendShapeWeight(2), 100);
    EXPECT_FALSE(animator.IsTriggerSet("Happy"));
    EXPECT_TRUE(s.IsActive("Finish Line/Girl/Railing"));
    s.Step(20);
    EXPECT_NEAR(bubble.LocalScale().x, 1.3f, 1e-4f);
    // The finish-line container stands at the new level's finish.
    EXPECT_FLOAT_EQ(s.Object("Finish Line").transform().Position().z, s.Detector().FinishZ());
}

TEST_F(SessionFlow, WinTextShowsOneOfItsWordsAndPulsesOnce) {
    GameSession s(data.Path());
    s.Step();
    auto& text = s.ComponentAt<engine::WorldText>("Finish Line/Girl/Win Text");
    auto& controller = s.ComponentAt<WinTextController>("Finish Line/Girl/Win Text");
    EXPECT_EQ(text.SortingOrder(), 10);
    EXPECT_FALSE(text.Enabled());
    controller.ShowText();
    EXPECT_TRUE(text.Enabled());
    const std::vector<std::string> words{"Great!", "Awesome!", "My hero!", "Well done!"};
    EXPECT_NE(std::find(words.begin(), words.end(), text.Text()), words.end());
    s.Step(1, 0.25f);
    EXPECT_GT(text.transform().LocalScale().x, 1.0f);
    s.Step(4, 0.25f); // up over 0.5 s and back over 0.5 s
    EXPECT_NEAR(text.transform().LocalScale().x, 1.0f, 1e-4f);
    controller.HideText();
    EXPECT_FALSE(text.Enabled());
}

TEST_F(SessionFlow, ANegativeSavedIndexIsReportedAndPlaysTheFirstLevel) {
    ASSERT_TRUE(engine::PlayerPrefs::Open(data.Path()));
    engine::PlayerPrefs::SetInt("CurrentLevel", -4);
    engine::PlayerPrefs::SetInt("TLCheckpointLoadedOnce", 1); // not a first launch
    ASSERT_TRUE(engine::PlayerPrefs::Save());
    engine::PlayerPrefs::Close();
    engine::LogCapture capture;
    GameSession s(data.Path());
    s.Step();
    EXPECT_EQ(s.Levels().CurrentLevelIndex(), 0);
    EXPECT_TRUE(capture.HasFragment(engine::LogLevel::Error, "\"CurrentLevel\" is negative (-4)"));
    EXPECT_EQ(engine::PlayerPrefs::GetInt("CurrentLevel", 0), -4); // nothing stored is lost
}

// The largest saved index a store can hold: its number is shown, and a win never saves a negative one.
TEST_F(SessionFlow, TheLargestSavedIndexNeverOverflows) {
    ASSERT_TRUE(engine::PlayerPrefs::Open(data.Path()));
    engine::PlayerPrefs::SetInt("CurrentLevel", 2147483647);
    engine::PlayerPrefs::SetInt("TLCheckpointLoadedOnce", 1);
    ASSERT_TRUE(engine::PlayerPrefs::Save());
    engine::PlayerPrefs::Close();
    engine::LogCapture capture;
    GameSession s(data.Path());
    s.Step();
    EXPECT_TRUE(
        capture.HasFragment(engine::LogLevel::Error, "\"CurrentLevel\" is beyond the last level index"));
    EXPECT_EQ(s.TextAt("UI/HUD/Level Text"), "Lv. 2147483647");
    s.StartByTouch();
    s.MovePlayerToZ(s.Detector().FinishZ() + 5);
    s.Step();
    ASSERT_TRUE(s.IsActive("UI/Level Up"));
    EXPECT_EQ(engine::PlayerPrefs::GetInt("CurrentLevel", -1), 2147483646);
    s.Tap("UI/Level Up/Next Button");
    EXPECT_EQ(s.Levels().CurrentLevelIndex(), 2147483646);
    EXPECT_EQ(s.TextAt("UI/HUD/Level Text"), "Lv. 2147483647");
    EXPECT_TRUE(s.Game().IsGameStarted());
}

} // namespace
