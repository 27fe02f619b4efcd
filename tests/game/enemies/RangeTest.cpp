// The shooting range scene: its posted enemies fire only at a player in their cones, so one can be
// walked up to unseen, and one thrown into the throw wall dies there and falls over.
#include <gtest/gtest.h>

#include "game/enemies/CombatSession.h"
#include "game/player/CatchAndThrowController.h"
#include "game/player/RegdollController.h"
#include "platform/physics/Rigidbody.h"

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

    // In the middle, before Enemy B: seen, turned to and shot at.
    player.SetPosition({0, 1, 7});
    s.Step(120);
    EXPECT_LT(s.Health().Health(), 100.0f);
    EXPECT_GT(s.Health().Health(), 0.0f);

    engine::GameObject& enemy = s.Object("Level Container/Shooting Range/Enemy B");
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

} // namespace
