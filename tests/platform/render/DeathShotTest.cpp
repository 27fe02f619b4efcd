// A kill in the game's own scene, drawn in a real window and shot at moments of its aftermath: the
// explosion, the blood growing on the floor, the ragdoll lying, sinking and then gone. It runs in real
// time (about 20 s), so it runs only when SR_SHOT_DIR names the folder for the shots, to look at them:
//   SR_SHOT_DIR=/tmp/shots SR_ASSETS_DIR=assets build/tests/platform/render/test_render_death_shot
#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>

#include "app/Startup.h"
#include "app/WindowRun.h"
#include "game/enemies/EnemyKilledDetector.h"
#include "game/flow/LevelManager.h"
#include "game/player/RegdollController.h"
#include "platform/assets/Instantiate.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"

namespace {

int BloodPixels(const std::string& path) {
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 3);
    if (!px) return -1;
    int count = 0;
    for (int i = 0; i < w * h; ++i) {
        const unsigned char* p = px + i * 3;
        count += p[0] > 90 && p[0] < 200 && p[1] < 40 && p[2] < 50;
    }
    stbi_image_free(px);
    return count;
}

TEST(DeathShotTest, AKillLeavesBloodAndARagdollThatSinksAway) {
    const char* keep = std::getenv("SR_SHOT_DIR");
    if (!keep) GTEST_SKIP() << "set SR_SHOT_DIR to a folder to run it and keep its shots";
    const std::filesystem::path dir(keep);
    std::filesystem::create_directories(dir);
    AppOptions options;
    options.dataDir = dir / "data";
    options.skipCutScene = true; // play from the first frames, as after the first launch
    if (const char* assets = std::getenv("SR_ASSETS_DIR")) options.assetsDir = assets;
    options.seed = 2;
    std::string error;
    auto game = StartGame(options, error);
    ASSERT_TRUE(game) << error;
    int code = WindowRunOk;
    auto run = [&](int frames, const std::string& name) {
        WindowOptions window;
        window.frames = frames;
        if (!name.empty()) window.screenshotPath = (dir / (name + ".png")).string();
        code = RunWindowed(game->scene, game->loop, window);
        return window.screenshotPath;
    };
    // Frames last what the machine takes to draw them: run until `seconds` of game time have passed.
    auto runUntil = [&](float seconds, const std::string& name) {
        while (code == WindowRunOk && engine::Time::Now() < seconds - 0.15f)
            run(std::max(1, static_cast<int>((seconds - engine::Time::Now()) * 8)), "");
        return run(1, name);
    };
    engine::Input::FeedPointerDown({270, 300}); // start play, then let go
    run(35, "0-start");
    engine::Input::FeedPointerUp({270, 300});
    if (code == WindowRunNoWindow) {
        StopGame(*game);
        GTEST_SKIP() << "No GL window could be made here";
    }
    // An enemy ahead of the player, flung sideways into the level's first wall as it dies.
    engine::Scene& scene = game->scene;
    auto prefab = engine::AssetDatabase::Main().LoadPrefab("prefabs/enemy.json");
    engine::Transform& level = LevelManager::Instance()->CurrentLevelInstance()->transform();
    engine::GameObject& enemy =
        engine::Instantiate(scene, *prefab, {-1.2f, 1, 11.5f}, engine::Euler(0, 200, 0), &level);
    run(5, "1-enemy");
    enemy.GetComponent<engine::Rigidbody>()->SetVelocity({-5, 1, 2});
    enemy.GetComponent<EnemyKilledDetector>()->OnKill(EnemyKillReason::HitWall);
    const float kill = engine::Time::Now();
    const std::string explosion = runUntil(kill + 0.1f, "2-explosion");
    const std::string blood = runUntil(kill + 1.5f, "3-blood-and-ragdoll");
    const bool lying = !scene.FindObjectsOfType<RegdollController>().empty();
    runUntil(kill + 6, "4-lying");
    runUntil(kill + 7.9f, "5-sinking");
    runUntil(kill + 9, "6-gone");
    const bool gone = scene.FindObjectsOfType<RegdollController>().empty();
    StopGame(*game);
    ASSERT_EQ(code, WindowRunOk);
    EXPECT_TRUE(lying);
    EXPECT_TRUE(gone);
    EXPECT_GT(BloodPixels(blood), BloodPixels(explosion) + 500); // the decals have grown
    std::cerr << "shots in " << dir << "\n";
}

} // namespace
