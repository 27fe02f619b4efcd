#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "app/Startup.h"

namespace {

std::filesystem::path FreshFolder(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    return dir;
}

TEST(HeadlessRun, SampleScenePlaysAndBadSceneIsReported) {
    AppOptions options;
    options.headless = true;
    options.frames = 120;
    options.scene = "scenes/sample.json";
    const char* assets = std::getenv("SR_ASSETS_DIR");
    ASSERT_NE(assets, nullptr) << "SR_ASSETS_DIR names the assets folder (ctest sets it)";
    options.assetsDir = assets;
    options.dataDir = FreshFolder("shieldrun-headless-");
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
