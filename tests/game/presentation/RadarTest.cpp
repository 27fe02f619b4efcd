// Off-screen enemy indicators on a real scene: placement on the inset screen edge, the arrow's turn,
// the distance scale, hiding on screen and far away, the killed icon and its 1.5 s life.
#include <gtest/gtest.h>

#include <cmath>

#include "game/enemies/EnemyListProvider.h"
#include "game/flow/GameComponents.h"
#include "game/presentation/Radar.h"
#include "game/presentation/RadarsController.h"
#include "game/support/GameScene.h"
#include "library/timers/TimerUpdater.h"
#include "platform/app/FrameLoop.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/assets/Instantiate.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"

using engine::Vector3;

namespace {

// Runs real frames over a scene built from JSON and checks where an enemy's indicator lands, how
// large it is and when it goes away. The fixture loads the camera, player, enemy list and
// indicator controller. A test then lists an enemy transform, steps the frame loop and asks the
// controller for the indicator that belongs to that transform. A moved enemy needs a frame before
// its indicator is read again, whereas removal from the list shows at once. The last test needs no
// frames and drives the enemy list on its own.
std::filesystem::path Assets() {
    const char* dir = std::getenv("SR_ASSETS_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::path("assets");
}

// A camera 30 above the player looking straight down (screen right = world +x, screen up = +z), the
// enemy list, and the indicators on a screen canvas; indicators cover 5 to 25 world units.
class Indicators : public ::testing::Test {
protected:
    void SetUp() override {
        // The JSON below names component types as strings, so the types are registered before the
        // scene is read.
        RegisterAllComponentTypes();
        engine::Time::Reset();
        // The screen matches the canvas's reference resolution, so one canvas unit is one pixel
        // and the tests can compare positions with plain screen numbers.
        engine::Screen::SetSize(540, 960);
        engine::AssetDatabase::Main().SetRoot(Assets());
        engine::Scene::SetCurrent(&scene);
        // Half the view along the axis the 40 degrees span is 30 * tan(20) = 10.9 world units at
        // the player's height. On this portrait screen x = 3 is therefore in view and x = 15 is
        // out of it.
        auto asset = engine::AssetDatabase::Main().SceneFromText("indicator scene", R"({"objects": [
            {"name": "Camera", "tag": "MainCamera", "position": [0, 30, 0], "rotation": [90, 0, 0],
             "components": [{"type": "Camera", "_fieldOfView": 40}]},
            {"name": "Timers", "components": [{"type": "TimerUpdater"}]},
            {"name": "Player", "components": [{"type": "Player"}]},
            {"name": "Providers", "components": [{"type": "MainPlayerProvider", "_player": "Player"},
                                                 {"type": "EnemyListProvider"}]},
            {"name": "UI", "components": [{"type": "Canvas", "_referenceResolution": [540, 960]},
              {"type": "RectTransform", "_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [0, 0]}],
             "children": [{"name": "Radars", "components": [
               {"type": "RectTransform", "_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [0, 0]},
               {"type": "RadarsController", "_radarPrefab": "prefabs/radar.json",
                "_enemyDistanceRange": {"min": 5, "max": 25}}]}]}]})");
        engine::LoadScene(scene, *asset);
        controller = scene.Find("UI/Radars")->GetComponent<RadarsController>();
        // The provider lives in the scene just loaded, so this has to follow LoadScene.
        list = EnemyListProvider::Instance();
    }
    // Runs before the fixture's members are destroyed, so the global pointer is cleared while the
    // scene still exists.
    void TearDown() override { engine::Scene::SetCurrent(nullptr); }

    // The position is set before the enemy is listed, so whatever reacts to the addition finds it
    // in place. The scene owns the object, and the reference holds until the object is destroyed.
    engine::Transform& Enemy(const Vector3& at) {
        engine::GameObject& go = scene.CreateObject("Enemy");
        go.transform().SetPosition(at);
        list->AddEnemy(&go.transform());
        return go.transform();
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            loop.Step(1.0f / 60);
    }
    static bool Visible(Radar& r) { return r.IsShown() && r.gameObject().ActiveInHierarchy(); }

    GameScene scene;
    // Declared after the scene it is built from: members are constructed in this order and
    // destroyed in reverse.
    engine::FrameLoop loop{scene};
    RadarsController* controller = nullptr;
    EnemyListProvider* list = nullptr;
};

TEST_F(Indicators, AnEnemyToTheRightSitsOnTheRightBorderAtThePlayersHeightPointingRight) {
    engine::Transform& enemy = Enemy({20, 0, 0});
    Step(20);
    Radar* radar = controller->RadarOf(&enemy);
    ASSERT_NE(radar, nullptr);
    EXPECT_TRUE(Visible(*radar));
    const Vector3 p = radar->transform().Position();
    EXPECT_NEAR(p.x, 540 - 100, 0.5f);
    EXPECT_NEAR(p.y, 960 / 2, 0.5f);
    const Vector3 arrow = radar->transform().Find("Content/Arrow")->EulerAnglesWorld();
    // The difference is taken as an angle, so a turn of 359.95 degrees counts as 0.05 away from 0.
    EXPECT_NEAR(std::fabs(engine::DeltaAngle(arrow.z, 0)), 0, 0.1f);
    // Up the screen (world +z) and off it: the top border, the arrow turned 90 degrees.
    enemy.SetPosition({0, 0, 24});
    // A single frame is enough for an indicator already on show to follow its enemy.
    Step();
    EXPECT_NEAR(radar->transform().Position().y, 960 - 100, 0.5f);
    EXPECT_NEAR(radar->transform().Position().x, 270, 0.5f);
    EXPECT_NEAR(engine::DeltaAngle(radar->transform().Find("Content/Arrow")->EulerAnglesWorld().z, 90), 0,
                0.1f);
}

TEST_F(Indicators, ScaleFollowsTheDistanceAndOnScreenOrFarEnemiesShowNoIndicator) {
    struct Case {
        Vector3 at;
        bool visible;
        float scale; // when visible
    };
    // From half way (15) to the maximum (25) the expected scale drops by 0.25. The 0 of a hidden
    // case is a filler that the loop does not compare.
    const Case cases[] = {
        {{25, 0, 0}, true, 0.6f},  // at the range's max: the smallest
        {{15, 0, 0}, true, 0.85f}, // half way
        {{26, 0, 0}, false, 0},    // beyond the max
        {{3, 0, 0}, false, 0},     // on screen, however near
        {{-25, 0, 0}, true, 0.6f}, // the left side alike
    };
    for (const Case& c : cases) {
        engine::Transform& enemy = Enemy(c.at);
        Step(30);
        Radar* radar = controller->RadarOf(&enemy);
        ASSERT_NE(radar, nullptr);
        EXPECT_EQ(Visible(*radar), c.visible) << c.at.x;
        if (c.visible) {
            EXPECT_NEAR(radar->transform().LocalScale().x, c.scale, 1e-3f) << c.at.x;
        }
        // Unlisted before it is destroyed, so the list is not left holding a pointer to a dead
        // transform.
        list->RemoveEnemy(&enemy);
        scene.Destroy(&enemy.gameObject());
        // 100 frames are 1.67 s, longer than the killed icon's 1.5 s, so no indicator is left over
        // for the next case.
        Step(100);
    }
}

TEST_F(Indicators, ARemovedEnemysIndicatorShowsTheKilledIconForOneAndAHalfSeconds) {
    engine::Transform& enemy = Enemy({20, 0, 0});
    Step(5);
    Radar* radar = controller->RadarOf(&enemy);
    ASSERT_NE(radar, nullptr);
    // The handle turns false once the indicator is destroyed. The raw pointer cannot tell, so it
    // is not used after the second wait.
    const engine::Handle<Radar> handle(radar);
    list->RemoveEnemy(&enemy);
    // The controller forgets the pairing at once, although the indicator itself stays on screen
    // for its remaining time.
    EXPECT_EQ(controller->RadarOf(&enemy), nullptr);
    EXPECT_TRUE(radar->transform().Find("Content/Killed Icon")->gameObject().ActiveSelf());
    EXPECT_FALSE(radar->transform().Find("Content/Default Icon")->gameObject().ActiveSelf());
    enemy.SetPosition({-20, 0, 0}); // the indicator keeps the last known place
    // The waits end at 1.4 s and 1.6 s, either side of the 1.5 s life. A 1/60 s frame overshoots
    // by at most 0.017 s, so neither wait crosses over.
    const float start = engine::Time::Now();
    while (engine::Time::Now() < start + 1.4f)
        Step();
    ASSERT_TRUE(handle);
    // Had it followed the enemy to x = -20 it would be at the left border, 100, instead of 440.
    EXPECT_NEAR(radar->transform().Position().x, 440, 0.5f);
    while (engine::Time::Now() < start + 1.6f)
        Step();
    EXPECT_FALSE(handle);
    EXPECT_EQ(controller->IndicatorCount(), 0u);
    list->RemoveEnemy(&enemy); // not listed any more: nothing
}

TEST(EnemyList, RemovalMovesTheLastEntryIntoTheGapAndIgnoresStrangers) {
    engine::Scene scene;
    engine::Scene::SetCurrent(&scene);
    EnemyListProvider& list = scene.CreateObject("List").AddComponent<EnemyListProvider>();
    engine::Transform& a = scene.CreateObject("A").transform();
    engine::Transform& b = scene.CreateObject("B").transform();
    engine::Transform& c = scene.CreateObject("C").transform();
    engine::Transform& stranger = scene.CreateObject("D").transform();
    int added = 0, removed = 0;
    auto x = list.EnemyAddedEvent.Connect([&](engine::Transform*) { ++added; });
    auto y = list.EnemyRemovedEvent.Connect([&](engine::Transform*) { ++removed; });
    for (engine::Transform* t : {&a, &b, &c})
        list.AddEnemy(t);
    list.RemoveEnemy(&a);
    // From {a, b, c}, removing a puts c, the last entry, into slot 0 and shortens the list. The
    // order of enemies is therefore not kept across removals.
    EXPECT_EQ(list.Enemies(), (std::vector<engine::Transform*>{&c, &b}));
    list.RemoveEnemy(&stranger);
    EXPECT_EQ(added, 3);
    EXPECT_EQ(removed, 1);
    engine::Scene::SetCurrent(nullptr);
}

} // namespace
