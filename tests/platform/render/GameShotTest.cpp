// The game scene in a real window: after 60 frames the screenshot shows the level from the camera
// and the tutorial panel's hint.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>
#include <set>

#include "app/Startup.h"
#include "app/WindowRun.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"

namespace {

TEST(GameShotTest, TheGameSceneShowsTheLevelAndTheTutorialHint) {
    const auto dir = std::filesystem::temp_directory_path() / ("sr_gameshot_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    AppOptions options;
    options.dataDir = dir / "data";
    options.skipCutScene = true; // play from the first frames, as after the first launch
    if (const char* assets = std::getenv("SR_ASSETS_DIR")) options.assetsDir = assets;
    options.seed = 1;
    std::string error;
    auto game = StartGame(options, error);
    ASSERT_TRUE(game) << error;
    WindowOptions window;
    window.frames = 60;
    window.screenshotPath = (dir / "shot.png").string();
    engine::LogCapture log;
    const int code = RunWindowed(game->scene, game->loop, window);
    StopGame(*game);
    if (code == WindowRunNoWindow) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "No GL window could be made here";
    }
    ASSERT_EQ(code, WindowRunOk);
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(window.screenshotPath.c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr);
    ASSERT_EQ(w, 540);
    ASSERT_EQ(h, 960);
    // Many colours (a drawn level, not a cleared screen), and white hint text around 30 % from the
    // bottom, where the tutorial panel puts it.
    std::set<int> colours;
    int hintPixels = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = px + (y * w + x) * 3;
            colours.insert((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
            const int screenY = h - 1 - y;
            if (screenY > 240 && screenY < 340 && p[0] > 220 && p[1] > 220 && p[2] > 220) ++hintPixels;
        }
    stbi_image_free(px);
    EXPECT_GT(colours.size(), 40u);
    EXPECT_GT(hintPixels, 300);
    if (::testing::Test::HasFailure())
        std::cerr << "screenshot kept at " << window.screenshotPath << "\n";
    else
        std::filesystem::remove_all(dir);
}

} // namespace
