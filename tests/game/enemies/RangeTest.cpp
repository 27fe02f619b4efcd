// The shooting range scene: its posted enemies fire only at a player in their cones, so one can be
// walked up to unseen, and one thrown into the throw wall dies there and falls over.
#include <gtest/gtest.h>

#include "game/enemies/CombatSession.h"
#include "game/player/CatchAndThrowController.h"
#include "game/player/RegdollController.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"

using namespace spine_test;

namespace {

TEST(Range, PostedEnemiesFireOnlyAtAPlayerInTheirConesAndAThrowIntoTheWallKills) {
    TempFolder data("range");
    GameSession s(data.Path(), "scenes/range.json");
    s.StepToFrame(10);
    EXPECT_TRUE(s.Scene().FindObjectsOfType<Bullet>().empty()); // nothing before play
    s.StartByTouch();
    s.Step(180);
    EXPECT_EQ(s.Health().Health(), 100.0f) << "the start is out of every cone";

    // Below Enemy A, beside its post: out of every cone, so it can be grabbed from here.
    engine::Rigidbody& player = *s.ThePlayer().GetComponent<engine::Rigidbody>();
    player.SetPosition({-5, 1, 7.6f});
    s.Step(120);
    EXPECT_EQ(s.Health().Health(), 100.0f) << "the side of an enemy is out of its cone";

    // Before Enemy B, off its line: seen, turned to and shot at, while it stays on its post.
    engine::GameObject& enemy = s.Object("Level Container/Shooting Range/Enemy B");
    const engine::Vector3 post = enemy.transform().Position();
    player.SetPosition({-1, 1, 7});
    s.Step(120);
    EXPECT_LT(s.Health().Health(), 100.0f);
    EXPECT_GT(s.Health().Health(), 0.0f);
    const engine::Vector3 at = enemy.transform().Position();
    EXPECT_LT(engine::Distance(engine::Vector3(at.x, 0, at.z), engine::Vector3(post.x, 0, post.z)), 0.02f)
        << "its shots pushed it off its post to " << at.x << ", " << at.z;
    const engine::Vector3 toPlayer = engine::Normalized(engine::Vector3(-1 - post.x, 0, 7 - post.z));
    EXPECT_GT(engine::Dot(enemy.transform().Forward(), toPlayer), 0.99f) << "it faces the player";

    auto& catchable = Get<Catchable>(enemy);
    const engine::Handle<engine::GameObject> alive(&enemy);
    int kills = 0;
    auto counting = Get<EnemyKilledDetector>(enemy).KilledEvent.Connect([&] { ++kills; });
    // Held in front of the throw wall and thrown at it.
    catchable.Body()->SetPosition({-5.5f, 1, 12.3f});
    catchable.Catch();
    catchable.Throw({0, 0, 1}, 20);
    s.Step(30);
    EXPECT_EQ(kills, 1);
    // Its death effects replaced it by a ragdoll that slides down the wall and lies on the ground
    // well before it starts to sink (at 7 s).
    EXPECT_FALSE(alive);
    s.Step(240);
    const auto dolls = s.Scene().FindObjectsOfType<RegdollController>();
    ASSERT_EQ(dolls.size(), 1u);
    EXPECT_LT(dolls.front()->transform().Find("Model/Hips")->Position().y, 0.6f);
}

// The camera follows into every lane, along its whole length: nowhere in the walls does the player
// stand outside the picture or under the hint and the sound switch at its top.
TEST(Range, TheCameraKeepsThePlayerInViewInEveryLane) {
    TempFolder data("range-camera");
    GameSession s(data.Path(), "scenes/range.json");
    s.StartByTouch();
    engine::Rigidbody& player = *s.ThePlayer().GetComponent<engine::Rigidbody>();
    const engine::Camera& camera = *engine::Camera::Main();
    struct Spot {
        float x, z;
    };
    for (const Spot spot : {Spot{-7.5f, 17.4f}, Spot{-7.5f, 13.2f}, Spot{-7.5f, 4}, Spot{-7.5f, -7.5f},
                            Spot{7.5f, 17.4f}, Spot{7.5f, 4}, Spot{7.5f, -7.5f}, Spot{0, 17.4f}}) {
        player.SetPosition({spot.x, 1, spot.z});
        player.SetVelocity(engine::Vector3(0));
        s.Step(90);
        for (const float side : {-0.4f, 0.4f}) { // both flanks of the body
            const engine::Vector3 v =
                camera.WorldToViewportPoint(player.Position() + engine::Vector3(side, 0, 0));
            EXPECT_TRUE(v.x > 0.02f && v.x < 0.98f && v.y > 0.02f && v.y < 0.85f)
                << "at " << spot.x << ", " << spot.z << " the player is at " << v.x << ", " << v.y;
        }
    }
}

} // namespace
