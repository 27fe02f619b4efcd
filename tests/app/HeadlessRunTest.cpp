#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "app/Startup.h"
#include "game/presentation/StoreNotice.h"
#include "platform/prefs/PlayerPrefs.h"

namespace {

std::filesystem::path FreshFolder(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    return dir;
}

// A headless run of the sample scene on a fresh data folder.
AppOptions SampleScene(const char* folder, int frames) {
    AppOptions options;
    options.headless = true;
    options.frames = frames;
    options.scene = "scenes/sample.json";
    const char* assets = std::getenv("SR_ASSETS_DIR");
    EXPECT_NE(assets, nullptr) << "SR_ASSETS_DIR names the assets folder (ctest sets it)";
    options.assetsDir = assets ? assets : "";
    options.dataDir = FreshFolder(folder);
    return options;
}

TEST(HeadlessRun, SampleScenePlaysAndBadSceneIsReported) {
    AppOptions options = SampleScene("shieldrun-headless-", 120);
    options.seed = 1;
    std::string error;
    auto runtime = StartGame(options, error);
    ASSERT_TRUE(runtime) << error;
    EXPECT_EQ(RunHeadless(*runtime, options), 0);
    StopGame(*runtime);
    runtime.reset();

    options.scene = "scenes/does-not-exist.json";
    EXPECT_FALSE(StartGame(options, error));
    EXPECT_NE(error.find("does-not-exist.json"), std::string::npos) << error;
    std::filesystem::remove_all(options.dataDir);
}

AppOptions GameOptions(const char* folder) {
    AppOptions options;
    options.headless = true;
    const char* assets = std::getenv("SR_ASSETS_DIR");
    options.assetsDir = assets ? assets : "assets";
    options.dataDir = FreshFolder(folder);
    options.seed = 1;
    options.skipCutScene = true; // scripted from frame 31, as on a folder where the flight was seen
    return options;
}

// A scripted finger plays the first level: a tap only starts it (the joystick centres on the press
// point), a drag straight upward walks into the first guard's sight and is shot down. The outcome line
// says what became of each run.
TEST(HeadlessRun, ScriptedFingersPlayAndTheOutcomeIsReported) {
    struct Case {
        const char* script;
        int frames;
        const char* text;
        const char* json;
    } cases[] = {
        {"", 20, "level 1: waiting after 20 frames, 0 kills",
         R"({"level": 1, "outcome": "waiting", "frames": 20, "kills": 0})"},
        {"tap 40:270,300:400", 400, "level 1: running after 400 frames, 0 kills", nullptr},
        // On the first level after the tutorial (whose barriers a straight drag cannot pass).
        {"drag 40:270,300:270,400:10:600", 500, "level 2: lost after 500 frames, 0 kills",
         R"({"level": 2, "outcome": "lost", "frames": 500, "kills": 0})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        AppOptions options = GameOptions("shieldrun-scripted-");
        options.frames = c.frames;
        const std::string script = c.script;
        PointerGesture g;
        if (script.rfind("tap ", 0) == 0) {
            ASSERT_TRUE(ParseTap(script.substr(4), g));
        } else if (script.rfind("drag ", 0) == 0) {
            ASSERT_TRUE(ParseDrag(script.substr(5), g));
        }
        if (!script.empty()) options.gestures.push_back(g);
        if (script.rfind("drag ", 0) == 0) {
            std::filesystem::create_directories(options.dataDir);
            ASSERT_TRUE(engine::PlayerPrefs::Open(options.dataDir));
            engine::PlayerPrefs::SetInt("TLCheckpointLoadedOnce", 1); // keeps the saved level
            engine::PlayerPrefs::SetInt("CurrentLevel", 1);
            ASSERT_TRUE(engine::PlayerPrefs::Save());
            engine::PlayerPrefs::Close();
        }
        std::string error;
        auto runtime = StartGame(options, error);
        ASSERT_TRUE(runtime) << error;
        const OutcomeWatcher watcher;
        EXPECT_EQ(RunHeadless(*runtime, options), 0);
        const RunOutcome outcome = watcher.Outcome(options.frames);
        EXPECT_EQ(FormatOutcome(outcome, false), c.text);
        if (c.json) {
            EXPECT_EQ(FormatOutcome(outcome, true), c.json);
        }
        StopGame(*runtime);
        runtime.reset();
        std::filesystem::remove_all(options.dataDir);
    }
}

// The game names its own key setting: the environment variable the README gives installs the key.
TEST(HeadlessRun, TheGamesKeyVariableInstallsTheStoreKey) {
    const AppOptions options = SampleScene("shieldrun-key-", 1);
    engine::PrefsEncryption::ClearKey();
    setenv("SHIELDRUN_PREFS_KEY", std::string(64, 'd').c_str(), 1);
    std::string error;
    auto runtime = StartGame(options, error);
    ASSERT_TRUE(runtime) << error;
    EXPECT_TRUE(engine::PrefsEncryption::HasKey());
    StopGame(*runtime);
    unsetenv("SHIELDRUN_PREFS_KEY");
    engine::PrefsEncryption::ClearKey();
    std::filesystem::remove_all(options.dataDir);
}

// Headless runs play the first-launch camera flight like the window: on a fresh folder a drag in its
// first seconds does not start play, and once it has been shown (saved) the next run plays at once.
TEST(HeadlessRun, AFreshDataFolderFliesTheCameraFirstAndOnlyOnce) {
    AppOptions options = GameOptions("shieldrun-flight-");
    options.skipCutScene = false;
    PointerGesture drag;
    ASSERT_TRUE(ParseDrag("40:270,300:270,400:10:10", drag));
    options.gestures.push_back(drag);
    struct Run {
        int frames;
        const char* outcome;
    } runs[] = {{420, "level 1: waiting after 420 frames, 0 kills"},
                {60, "level 1: running after 60 frames, 0 kills"}};
    for (const Run& run : runs) {
        options.frames = run.frames;
        std::string error;
        auto runtime = StartGame(options, error);
        ASSERT_TRUE(runtime) << error;
        const OutcomeWatcher watcher;
        EXPECT_EQ(RunHeadless(*runtime, options), 0);
        EXPECT_EQ(FormatOutcome(watcher.Outcome(options.frames), false), run.outcome);
        StopGame(*runtime);
    }
    std::filesystem::remove_all(options.dataDir);
}

// A data folder where nothing can be saved still lets the player play.
TEST(HeadlessRun, AnUnusableStoreRunsTheGameSavingNothing) {
    AppOptions options = GameOptions("shieldrun-unusable-");
    options.frames = 60;
    std::filesystem::create_directories(options.dataDir / "prefs.sqlite"); // a folder where the file goes
    std::string error;
    auto runtime = StartGame(options, error);
    ASSERT_TRUE(runtime) << error;
    EXPECT_EQ(RunHeadless(*runtime, options), 0);
    EXPECT_EQ(StoreNotice::TextForStore(), StoreNotice::NotSavingText) << "and the player is told";
    StopGame(*runtime);
    runtime.reset();
    std::filesystem::remove_all(options.dataDir);
}

TEST(WindowRun, NoDisplayIsReportedInsteadOfAnInvisibleWindow) {
    const char* keys[] = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"};
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* k : keys)
        if (const char* v = std::getenv(k)) saved.emplace_back(k, v);
    for (const char* k : keys)
        ::unsetenv(k);
    const std::string problem = WindowProblem();
    EXPECT_NE(problem.find("xvfb-run"), std::string::npos) << problem;
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_EQ(WindowProblem(), "");
    ::unsetenv("SDL_VIDEODRIVER");
    ::setenv("DISPLAY", ":99", 1);
    EXPECT_EQ(WindowProblem(), "");
    ::unsetenv("DISPLAY");
    for (const auto& [k, v] : saved)
        ::setenv(k.c_str(), v.c_str(), 1);
}

} // namespace
