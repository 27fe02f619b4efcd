// Player health and its display, on the player of the real game scene.
#include <gtest/gtest.h>

#include "game/presentation/InGameRadialAbstractProgressBar.h"
#include "game/presentation/ScreenWrongActionFeedback.h"
#include "game/support/GameSession.h"

using namespace spine_test;

namespace {

// Each test starts with its own empty save folder, so no stored progress carries over from another
// test.
class Health : public ::testing::Test {
protected:
    TempFolder data{"health"};
};

TEST_F(Health, HitsDrainToZeroAndEveryHitAtTheBottomReportsDeath) {
    GameSession s(data.Path());
    s.Step();
    HealthController& health = s.Health();
    int deaths = 0, damages = 0, playerDeaths = 0;
    auto d = health.DeathEvent.Connect([&] { ++deaths; });
    auto h = health.DamageEvent.Connect([&] { ++damages; });
    auto p = s.ThePlayer().DeathEvent.Connect([&] { ++playerDeaths; });
    EXPECT_FLOAT_EQ(health.InitialHealth(), 100); // from the configuration
    // Nineteen hits of 5 take 95 and leave 5, so the player is still alive. The twentieth reaches
    // 0 and reports the first death.
    for (int hit = 1; hit <= 19; ++hit)
        health.TakeDamage(5);
    EXPECT_EQ(deaths, 0);
    EXPECT_TRUE(health.IsAlive());
    health.TakeDamage(5);
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(health.IsDead());
    EXPECT_TRUE(s.ThePlayer().IsDead());
    // A hit on a player already at 0 still raises damage and death. That gives 21 damages (19 + 1
    // + 1) and 2 deaths, and the player passes both deaths on.
    health.TakeDamage(5);
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(playerDeaths, 2);
    EXPECT_EQ(damages, 21);
    EXPECT_FLOAT_EQ(health.Health(), 0);

    // Back to 100, then 70 after the first hit; 500 more would give -430 without the clamp.
    health.Reset();
    health.TakeDamage(30);
    health.TakeDamage(500); // more than is left: exactly 0
    EXPECT_FLOAT_EQ(health.Health(), 0);
    EXPECT_FLOAT_EQ(health.Percent(), 0);
}

TEST_F(Health, FirstHitShowsTheBarAndFlashesTheBorderByTheLoss) {
    GameSession s(data.Path());
    s.StartByTouch();
    auto& bar = s.ComponentAt<TazuLabs::InGameRadialAbstractProgressBar>("Player/Health Bar");
    auto& border = *ScreenWrongActionFeedback::Instance();
    EXPECT_FALSE(s.IsActive("Player/Health Bar")); // hidden until the first hit
    EXPECT_FLOAT_EQ(border.BorderAlpha(), 0);

    s.Health().TakeDamage(5);
    EXPECT_TRUE(s.IsActive("Player/Health Bar"));
    EXPECT_FLOAT_EQ(bar.GetValue(), 0.95f);
    // The strength depends on the share of health missing: 0.1 plus 0.3 times 5/100 gives 0.115.
    EXPECT_NEAR(border.BorderMaxAlpha(), 0.1f + 0.3f * 0.05f, 1e-6f);
    s.Step(1, 0.1f); // fade-in over 0.1 s
    EXPECT_NEAR(border.BorderAlpha(), 0.115f, 1e-4f);
    // Twenty steps of 0.05 s make a full second, long enough for the fade-out and for the arc to
    // turn its 18 degrees.
    s.Step(20, 0.05f); // faded out again over 0.3 s
    EXPECT_NEAR(border.BorderAlpha(), 0.0f, 1e-4f);
    EXPECT_NEAR(bar.Arc(), 0.05f * 360, 1e-3f); // the arc followed at 360 degrees per second

    s.Health().TakeDamage(95);
    // All health lost so far counts, not this hit alone: 0.1 + 0.3 x 1 = 0.4, whereas the hit's
    // own 95 percent would give 0.385.
    EXPECT_NEAR(border.BorderMaxAlpha(), 0.4f, 1e-6f);
}

TEST_F(Health, ALevelLoadRestoresFullHealthAndHidesTheBar) {
    GameSession s(data.Path());
    s.StartByTouch();
    auto& bar = s.ComponentAt<TazuLabs::InGameRadialAbstractProgressBar>("Player/Health Bar");
    s.Health().TakeDamage(40);
    s.Step(30);
    ASSERT_TRUE(s.IsActive("Player/Health Bar"));
    s.Levels().LoadCurrentLevel();
    // These three checks run before any frame is stepped, so the reset must take effect inside the
    // load call itself.
    EXPECT_FLOAT_EQ(s.Health().Health(), 100);
    EXPECT_FLOAT_EQ(bar.GetValue(), 1);
    EXPECT_NEAR(bar.Arc(), 0, 1e-4f); // full at once, no animation
    s.Step(30);
    EXPECT_FALSE(s.IsActive("Player/Health Bar")); // animated away
}

TEST_F(Health, AWinHidesTheBar) {
    GameSession s(data.Path());
    s.StartByTouch();
    s.Health().TakeDamage(40);
    s.Step(30);
    ASSERT_TRUE(s.IsActive("Player/Health Bar"));
    // Jumping past the line wins without playing the level, which keeps the health at the 60
    // checked at the end.
    s.MovePlayerToZ(s.Detector().InitialPosition().z + 1000); // far past the finish line
    s.Step();
    ASSERT_FALSE(s.Game().IsGameStarted()) << "the level was won";
    s.Step(30);
    EXPECT_FALSE(s.IsActive("Player/Health Bar")) << "animated away for the win camera";
    EXPECT_FLOAT_EQ(s.Health().Health(), 60) << "only the display goes";
}

} // namespace
