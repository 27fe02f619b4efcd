#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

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
    options.assetsDir = std::getenv("SR_ASSETS_DIR");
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

}  // namespace
