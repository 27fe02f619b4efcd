// The game executable's headless path on the game scene: the saved level is loaded from the data
// folder and injected presses drive the session.
#include <gtest/gtest.h>

#include "app/Startup.h"
#include "game/support/GameSession.h"

using namespace spine_test;

namespace {

struct HeadlessRun {
    explicit HeadlessRun(const std::filesystem::path& data, std::vector<std::string> taps, int frames) {
        engine::Time::Reset(); // a new process
        engine::Input::Reset();
        options.headless = true;
        options.frames = frames;
        options.assetsDir = AssetsFolder();
        options.dataDir = data;
        options.seed = 3;
        options.skipCutScene = true;
        for (const std::string& text : taps) {
            PointerGesture tap;
            EXPECT_TRUE(ParseTap(text, tap)) << text;
            options.gestures.push_back(tap);
        }
        std::string error;
        runtime = StartGame(options, error);
        EXPECT_TRUE(runtime) << error;
        if (runtime) {
            EXPECT_EQ(RunHeadless(*runtime, options), 0);
        }
    }
    ~HeadlessRun() {
        if (runtime) StopGame(*runtime);
        runtime.reset();
        engine::Scene::SetCurrent(nullptr);
    }
    AppOptions options;
    std::unique_ptr<GameRuntime> runtime;
};

TEST(HeadlessGame, APressAfterFrame30StartsTheSavedLevel) {
    TempFolder data("headless");
    {
        HeadlessRun early(data.Path(), {"10:270,300:5"}, 60); // released before frame 31
        ASSERT_TRUE(early.runtime);
        EXPECT_FALSE(GameManager::Instance()->IsGameStarted());
        EXPECT_EQ(LevelManager::Instance()->CurrentLevelIndex(), 0);
    }
    // Progress saved by an earlier run (level index 2) is where the next run starts.
    ASSERT_TRUE(engine::PlayerPrefs::Open(data.Path()));
    engine::PlayerPrefs::SetInt("CurrentLevel", 2);
    ASSERT_TRUE(engine::PlayerPrefs::Save());
    engine::PlayerPrefs::Close();
    HeadlessRun run(data.Path(), {"30:270,300:2"}, 40); // fed before frame 31
    ASSERT_TRUE(run.runtime);
    EXPECT_TRUE(GameManager::Instance()->IsGameStarted());
    EXPECT_EQ(LevelManager::Instance()->CurrentLevelIndex(), 2);
    ASSERT_NE(LevelManager::Instance()->CurrentLevelInstance(), nullptr);
    EXPECT_EQ(LevelManager::Instance()->CurrentLevelInstance()->Name(), "Two Posts");
}

} // namespace
