// The game's content that the engine only carries: physics layers and their matrix, effect and rig
// assets, all configured from assets/ when the game scene loads.
#include <gtest/gtest.h>

#include "game/support/GameSession.h"
#include "platform/physics/Physics.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Rig.h"

using namespace spine_test;
using engine::LayerMask;
using engine::Physics;

namespace {

// The layer names and collision matrix are static physics settings that outlive the session which
// loaded them, so the fixture resets them after each test. Without that, the outcome of a later
// test in the same process could depend on which tests ran before it.
class GameContent : public ::testing::Test {
protected:
    void TearDown() override { Physics::ResetSettings(); }
    TempFolder data{"content"};
};

TEST_F(GameContent, TheGameSceneNamesTheLayersAndSetsTheCollisionMatrix) {
    // The capture opens before the session is built, so that the zero-error check at the end also
    // covers messages logged while the scene loads.
    engine::LogCapture capture;
    GameSession s(data.Path());
    const std::pair<int, const char*> layers[] = {
        {0, "Default"},  {1, "TransparentFX"}, {2, "Ignore Raycast"},  {4, "Water"},     {5, "UI"},
        {6, "Player"},   {7, "Enemy"},         {8, "Bullet"},          {9, "Paintable"}, {10, "Shield"},
        {11, "Regdoll"}, {12, "Railing"},      {31, "TutorialBlocker"}};
    for (const auto& [index, name] : layers) {
        EXPECT_EQ(LayerMask::NameToLayer(name), index) << name;
        EXPECT_EQ(LayerMask::LayerToName(index), name);
    }
    // A mask has one bit per layer index: Enemy is 7 and Paintable is 9, so the result is 128 +
    // 512 = 640.
    EXPECT_EQ(LayerMask::GetMask({"Enemy", "Paintable"}), 640u);
    const auto layer = [](const char* name) { return LayerMask::NameToLayer(name); };
    EXPECT_FALSE(Physics::LayersCollide(layer("Bullet"), layer("Bullet")));
    EXPECT_FALSE(Physics::LayersCollide(layer("Bullet"), layer("Ignore Raycast"))); // the catch zone
    EXPECT_FALSE(Physics::LayersCollide(layer("Regdoll"), layer("Player")));
    EXPECT_FALSE(Physics::LayersCollide(layer("Shield"), layer("Player")));
    EXPECT_FALSE(Physics::LayersCollide(layer("TutorialBlocker"), layer("Enemy")));
    EXPECT_TRUE(Physics::LayersCollide(layer("TutorialBlocker"), layer("Player")));
    EXPECT_TRUE(Physics::LayersCollide(layer("Player"), layer("Enemy")));
    EXPECT_TRUE(Physics::LayersCollide(layer("Bullet"), layer("Shield"))); // what a shield is for
    EXPECT_TRUE(Physics::LayersCollide(layer("Enemy"), layer("Enemy")));
    // A correct matrix has no effect on an object left on another layer, so the player object's
    // own layer is checked as well.
    EXPECT_EQ(s.Object("Player").Layer(), layer("Player"));
    EXPECT_EQ(capture.Count(engine::LogLevel::Error), 0u);
}

TEST_F(GameContent, EffectAssetsBurstAsDesignedAndDieOut) {
    engine::AssetDatabase assets(AssetsFolder());
    engine::Scene scene;
    engine::FrameLoop loop(scene);
    const std::pair<const char*, int> bursts[] = {
        {"effects/confetti.json", 70}, {"effects/muzzle_flash.json", 6}, {"effects/explosion.json", 40}};
    // The effects run one after another in one scene, but each check reads only the particle
    // system just added.
    for (const auto& [path, count] : bursts) {
        auto& ps = scene.CreateObject(path).AddComponent<engine::ParticleSystem>();
        ps.ApplySettings(*assets.Load<engine::ParticleSettings>(path));
        ps.Play();
        // One step of 1/60 s must already show the full burst; an effect that spread its particles
        // over several frames would fall short of its count here.
        loop.Step(1.0f / 60);
        EXPECT_EQ(ps.ParticleCount(), count) << path;
        // These 240 steps make 4 simulated seconds, by which time every particle must have expired
        // and none been emitted anew. A longer lifetime in an asset needs a longer wait here.
        for (int i = 0; i < 4 * 60; ++i)
            loop.Step(1.0f / 60);
        EXPECT_EQ(ps.ParticleCount(), 0) << path;
    }
    // A looping effect is not expected to run dry, so the tears are checked by their flag and left
    // out of the burst table.
    EXPECT_TRUE(assets.Load<engine::ParticleSettings>("effects/tears.json")->looping);
    EXPECT_TRUE(assets.Load<engine::ParticleSettings>("effects/explosion.json")->additive);
}

TEST_F(GameContent, CharactersTakeTheirLookFromRigAssets) {
    GameSession s(data.Path());
    const auto& captive = s.ComponentAt<engine::PrimitiveRig>("Finish Line/Girl/Model");
    EXPECT_TRUE(captive.Rig().Complete());
    engine::AssetDatabase assets(AssetsFolder());
    const auto enemy = assets.Load<engine::RigStyle>("rigs/enemy.json");
    const auto player = assets.Load<engine::RigStyle>("rigs/player.json");
    // Only a difference between the two body values is required, so either style can be retuned
    // without touching this test.
    EXPECT_NE(enemy->body, player->body); // told apart at a glance
    EXPECT_FLOAT_EQ(assets.Load<engine::RigStyle>("rigs/captive.json")->height, 1.6f);
}

} // namespace
