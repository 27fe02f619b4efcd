// Enemy difficulty: the level number through the designer curve, between the easy and hard sets.
#include <gtest/gtest.h>

#include "game/flow/GameConfig.h"
#include "game/support/GameSession.h"
#include "platform/assets/AssetDatabase.h"

namespace {

// The two sets differ in opposite directions: from easy to hard the radius grows from 4 to 10
// while the shoot interval shrinks from 0.8 to 0.4. Callers set a level before they read blended
// values.
GameConfig RadiusConfig(engine::AnimationCurve curve, FloatRange range = {1, 8}) {
    GameConfig config;
    EnemyDifficultyConfig easy, hard;
    easy.patrolRadius = 4;
    hard.patrolRadius = 10;
    easy.shootInterval = 0.8f;
    hard.shootInterval = 0.4f;
    config.SetDifficulties(easy, hard);
    config.difficultyCurve = std::move(curve);
    config.levelRange = range;
    return config;
}

struct LevelCase {
    int level;
    float patrolRadius;
};

TEST(Difficulty, LinearCurveInterpolatesOverTheLevelRange) {
    GameConfig config = RadiusConfig(engine::AnimationCurve::Linear(0, 0, 1, 1));
    // Level 4 in the range 1 to 8 gives (4 - 1) / (8 - 1) = 3/7, so the radius is 4 + 6 * 3/7,
    // about 6.57. Levels 0 and 20 lie outside the range and take the values of its ends.
    for (const LevelCase c : {LevelCase{1, 4}, LevelCase{4, 4 + 6 * 3.0f / 7}, LevelCase{8, 10},
                              LevelCase{20, 10}, LevelCase{0, 4}}) {
        config.SetCurrentLevel(c.level);
        EXPECT_NEAR(config.patrolRadius(), c.patrolRadius, 1e-5f) << "level " << c.level;
    }
    config.SetCurrentLevel(4);
    // The same 3/7 applied to a falling value: 0.8 - 0.4 * 3/7, about 0.63.
    EXPECT_NEAR(config.shootInterval(), 0.8f - 0.4f * 3.0f / 7, 1e-6f);
    EXPECT_FLOAT_EQ(config.EasyDifficulty().patrolRadius, 4); // the sets themselves never change
    EXPECT_FLOAT_EQ(config.HardDifficulty().patrolRadius, 10);
}

TEST(Difficulty, CurveValuesOutsideZeroToOneAreClampedAndAnEmptyRangeUsesCurveAtZero) {
    GameConfig over = RadiusConfig(engine::AnimationCurve::Constant(0, 1, 1.3f));
    over.SetCurrentLevel(3);
    EXPECT_FLOAT_EQ(over.patrolRadius(), 10);
    // Only the blend is clamped: the difficulty field keeps the curve's raw 1.3 although the
    // radius stops at the hard set's 10.
    EXPECT_FLOAT_EQ(over.difficulty, 1.3f);
    GameConfig under = RadiusConfig(engine::AnimationCurve::Constant(0, 1, -0.2f));
    under.SetCurrentLevel(3);
    EXPECT_FLOAT_EQ(under.patrolRadius(), 4);
    // A range from 5 to 5 has no width to divide by, so levels below, at and above it must all
    // read the curve at 0, which is 0.25.
    GameConfig flat = RadiusConfig(engine::AnimationCurve::Linear(0, 0.25f, 1, 1), FloatRange(5, 5));
    for (int level : {1, 5, 9}) {
        flat.SetCurrentLevel(level);
        EXPECT_FLOAT_EQ(flat.difficulty, 0.25f);
    }
}

// Each field of b differs from the default that a keeps, so a field left out of the blend would
// miss its midpoint. For the patrol radius, 6 and 8 give 7.
TEST(Difficulty, LerpCoversEveryFieldAndClampsT) {
    EnemyDifficultyConfig a, b;
    b.enemyStunDuration = 3.5f;
    b.bulletDamageAmount = 15;
    b.shootInterval = 1.6f;
    b.attentionDuration = 3;
    b.prepareForShootDuration = 2.4f;
    b.attentionPointSpeed = 5;
    b.chasingPlayerSpeed = 8;
    b.stoppingDistance = 7;
    b.patrollingDuration = 14;
    b.patrolRadius = 8;
    b.attentionRadius = 14;
    const EnemyDifficultyConfig mid = EnemyDifficultyConfig::Lerp(a, b, 0.5f);
    EXPECT_FLOAT_EQ(mid.enemyStunDuration, 2.5f);
    EXPECT_FLOAT_EQ(mid.bulletDamageAmount, 10);
    EXPECT_FLOAT_EQ(mid.shootInterval, 1.1f);
    EXPECT_FLOAT_EQ(mid.attentionDuration, 2);
    EXPECT_FLOAT_EQ(mid.prepareForShootDuration, 1.4f);
    EXPECT_FLOAT_EQ(mid.attentionPointSpeed, 4);
    EXPECT_FLOAT_EQ(mid.chasingPlayerSpeed, 7);
    EXPECT_FLOAT_EQ(mid.stoppingDistance, 6);
    EXPECT_FLOAT_EQ(mid.patrollingDuration, 13);
    EXPECT_FLOAT_EQ(mid.patrolRadius, 7);
    EXPECT_FLOAT_EQ(mid.attentionRadius, 13);
    // Without the clamp, t = 2 would extrapolate to 10 and t = -1 to 4.
    EXPECT_FLOAT_EQ(a.Lerp(b, 2).patrolRadius, 8);
    EXPECT_FLOAT_EQ(a.Lerp(b, -1).patrolRadius, 6);
}

// The shipped configuration: both sets and a curve that rises from easy (the first level after the
// tutorial, number 2) to hard (the last designed level, number 20, and every later one).
TEST(Difficulty, ShippedConfigurationRisesFromEasyToHard) {
    engine::AssetDatabase db(spine_test::AssetsFolder());
    auto config = db.Load<GameConfig>("config/game_config.json");
    ASSERT_TRUE(config);
    EXPECT_FLOAT_EQ(config->PlayerHealth, 100);
    // Starts below zero so that the first level passes with a difficulty of 0. Equal neighbours
    // are allowed, since levels past 20 stay at the hard end.
    float previous = -1;
    for (int level = 1; level <= 21; ++level) {
        config->SetCurrentLevel(level);
        EXPECT_GE(config->difficulty, previous) << "level " << level;
        previous = config->difficulty;
    }
    config->SetCurrentLevel(2);
    EXPECT_FLOAT_EQ(config->patrolRadius(), config->EasyDifficulty().patrolRadius);
    config->SetCurrentLevel(11);
    EXPECT_GT(config->difficulty, 0.2f) << "the middle of the designed levels is neither easy nor hard";
    EXPECT_LT(config->difficulty, 0.8f);
    config->SetCurrentLevel(20);
    EXPECT_FLOAT_EQ(config->patrolRadius(), config->HardDifficulty().patrolRadius);
    // If both sets had the same radius, the checks at levels 2 and 20 would pass whatever the
    // curve gave.
    EXPECT_NE(config->EasyDifficulty().patrolRadius, config->HardDifficulty().patrolRadius);
}

} // namespace
