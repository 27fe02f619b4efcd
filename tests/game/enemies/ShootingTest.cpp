// Guns and bullets on the real game scene: the timing of prepared and automatic fire, play gating,
// where a bullet ends, what it does to the player and its shield, the held enemy's single shot when
// a grab interrupts a preparation, and no bullet passing through thin walls or bodies.
#include <gtest/gtest.h>

#include "game/enemies/CombatSession.h"
#include "game/enemies/DamageInfo.h"
#include "game/presentation/InGameRadialAbstractProgressBar.h"
#include "game/presentation/RendererHighlighter.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

using namespace spine_test;

namespace {

class Shooting : public ::testing::Test {
protected:
    TempFolder data{"shooting"};
};

// Times (game seconds since `start`) at which the gun raised ShootEvent.
struct ShotClock {
    std::vector<float> times;
    std::vector<bool> playerBullets;
    engine::Connection connection;
    ShotClock(EnemyShootHandler& shooter, float start) {
        connection =
            shooter.ShootEvent.Connect([this, start] { times.push_back(engine::Time::Now() - start); });
    }
};

TEST_F(Shooting, PreparedFireLeavesAtTheDelayThenAtEveryIntervalUntilStopped) {
    // Preparation 0.4 s, interval 0.6 s: shots at about 0.4, 1.0, 1.6, ... The timer's repeat step
    // fires in the first frame after its interval has passed, so a shot may come up to two frames
    // after its nominal time; the interval's overshoot carries over, so the lag never grows.
    struct Case {
        float stopAt; // seconds after the start; 0 = never
        std::vector<float> expected;
    };
    const Case cases[] = {{0, {0.4f, 1.0f, 1.6f, 2.2f}}, {1.3f, {0.4f, 1.0f}}, {0.3f, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stop at " << c.stopAt);
        CombatSession s(data.Path());
        engine::GameObject& enemy = s.SpawnEnemy(4, 12, 90); // firing along +x into the side wall
        auto& shooter = Get<EnemyShootHandler>(enemy);
        EXPECT_FLOAT_EQ(Get<Gun>(enemy).ShootInterval(), 0.6f);
        EXPECT_FLOAT_EQ(Get<Gun>(enemy).BulletSpeed(), 50.0f); // the configuration's speed
        const float start = engine::Time::Now();
        ShotClock clock(shooter, start);
        shooter.StartShoot(false, 0.4f, false);
        while (engine::Time::Now() - start < 2.45f) {
            if (c.stopAt > 0 && engine::Time::Now() - start >= c.stopAt) shooter.StopShoot(false);
            s.Step();
        }
        ASSERT_EQ(clock.times.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_GE(clock.times[i], c.expected[i] - 1e-4f) << "shot " << i;
            EXPECT_LE(clock.times[i], c.expected[i] + 2 * GameSession::FrameTime + 1e-4f) << "shot " << i;
        }
        EXPECT_EQ(shooter.IsShooting(), c.stopAt == 0);
    }
}

TEST_F(Shooting, NothingFiresBeforePlayAndAutomaticFireDoesNotStart) {
    GameSession s(data.Path());
    s.StepToFrame(5);
    auto prefab = engine::AssetDatabase::Main().LoadPrefab("prefabs/enemy.json");
    engine::GameObject& enemy = engine::Instantiate(s.Scene(), *prefab, {0, 1, 6}, engine::Euler(0, 180, 0),
                                                    &s.Levels().CurrentLevelInstance()->transform());
    s.Step(2);
    auto& gun = Get<Gun>(enemy);
    ASSERT_TRUE(gun.IsReady());
    ASSERT_FALSE(s.Game().IsGameStarted());
    int shots = 0;
    auto counting = gun.ShootEvent.Connect([&] { ++shots; });
    gun.Shoot(false);
    gun.AutoShoot(false);
    Get<EnemyShootHandler>(enemy).StartShoot(false, 0.1f, false);
    s.Step(30);
    EXPECT_EQ(shots, 0);
    EXPECT_FALSE(gun.IsAutoShooting());
    EXPECT_TRUE(s.Scene().FindObjectsOfType<Bullet>().empty());
}

TEST_F(Shooting, ABulletFliesStraightFromTheMuzzleAndEndsAtTheFirstThingItEnters) {
    CombatSession s(data.Path());
    engine::GameObject& enemy = s.SpawnEnemy(-3, 8, 0); // facing +z: the level's wall at z 15 is ahead
    s.SpawnWall({-3, 1, 11}, {3, 2, 0.1f});
    Get<Gun>(enemy).Shoot(false);
    ASSERT_EQ(s.Bullets().size(), 1u);
    Bullet* bullet = s.Bullets().front();
    EXPECT_FALSE(bullet->IsPlayerBullet());
    const engine::Vector3 start = bullet->transform().Position();
    EXPECT_NEAR(
        engine::Magnitude(bullet->GetComponent<engine::Rigidbody>()->Velocity() - engine::Vector3(0, 0, 50)),
        0, 1e-3f);
    engine::Handle<Bullet> handle(bullet);
    float lastZ = start.z;
    ASSERT_TRUE(s.StepUntil(
        [&] {
            if (handle) lastZ = handle->transform().Position().z;
            return !handle;
        },
        1.0f));
    EXPECT_LT(lastZ, 11.0f + 1.5f); // it never went on toward the wall behind
    EXPECT_NEAR(start.x, -3 + 0.28f, 0.05f);
}

TEST_F(Shooting, AnUnspentBulletIsRemovedAfterItsLifeTimeAndEveryBulletAtALevelLoad) {
    CombatSession s(data.Path());
    engine::GameObject& enemy = s.SpawnEnemy(0, 2, 90);
    auto* body = Get<Catchable>(enemy).Body();
    // Fired upward, it meets nothing.
    body->SetRotation(engine::Euler(-90, 0, 0));
    s.Step();
    Get<Gun>(enemy).SetBulletSpeed(1);
    Get<Gun>(enemy).Shoot(false);
    ASSERT_EQ(s.Bullets().size(), 1u);
    s.StepSeconds(4.9f);
    EXPECT_EQ(s.Bullets().size(), 1u);
    s.StepSeconds(0.2f);
    EXPECT_TRUE(s.Bullets().empty());

    Get<Gun>(enemy).Shoot(false);
    ASSERT_EQ(s.Bullets().size(), 1u);
    s.Levels().LoadCurrentLevel();
    s.Step();
    EXPECT_TRUE(s.Scene().FindObjectsOfType<Bullet>().empty());
}

TEST_F(Shooting, ABulletOnThePlayerCostsItsDamageFlashesAndFillsTheHealthBar) {
    CombatSession s(data.Path());
    engine::GameObject& enemy = s.SpawnEnemy(0, 6, 180); // facing the player at the start spot
    Get<Gun>(enemy).Shoot(false);
    ASSERT_TRUE(s.StepUntil([&] { return s.Bullets().empty(); }, 0.5f));
    EXPECT_FLOAT_EQ(s.Health().Health(), 95.0f); // bulletDamageAmount 5
    EXPECT_TRUE(s.IsActive("Player/Health Bar"));
    EXPECT_FLOAT_EQ(s.ComponentAt<TazuLabs::InGameRadialAbstractProgressBar>("Player/Health Bar").GetValue(),
                    0.95f);
    EXPECT_TRUE(s.ComponentAt<RendererHighlighter>("Player/Model").IsAnimating());
}

TEST_F(Shooting, ABulletOnTheShieldCostsNothing) {
    CombatSession s(data.Path());
    s.ComponentAt<engine::CapsuleCollider>("Player/Shield").SetEnabled(true);
    engine::GameObject& enemy = s.SpawnEnemy(0, 6, 180);
    Get<Gun>(enemy).Shoot(false);
    ASSERT_TRUE(s.StepUntil([&] { return s.Bullets().empty(); }, 0.5f));
    EXPECT_FLOAT_EQ(s.Health().Health(), 100.0f);
    EXPECT_FALSE(s.IsActive("Player/Health Bar"));
}

TEST_F(Shooting, AGrabDuringThePreparationFiresOnlyTheHeldEnemysSingleShot) {
    // The preparation's start would otherwise go on: automatic fire in the player's hands.
    CombatSession s(data.Path());
    engine::GameObject& enemy = s.SpawnEnemy(4, 12, 90);
    auto& shooter = Get<EnemyShootHandler>(enemy);
    std::vector<bool> flags;
    auto watch = Get<Gun>(enemy).ShootEvent.Connect([&] {
        for (Bullet* b : s.Bullets())
            flags.push_back(b->IsPlayerBullet());
    });
    shooter.StartShoot(false, 0.4f, false);
    s.StepSeconds(0.2f);
    shooter.StartShoot(true, 1.5f, true);
    s.StepSeconds(2.5f);
    ASSERT_EQ(flags.size(), 1u);
    EXPECT_TRUE(flags[0]);
    EXPECT_FALSE(shooter.IsShooting());
}

TEST_F(Shooting, NoBulletPassesAThinWallOrAStandingBodyAtAnyFrameRate) {
    // At 50 units/s a bullet travels a unit per physics step, more than the wall (0.1) or the
    // player's capsule (0.8) is thick; shots from several distances meet them at every phase.
    for (const float hz : {30.0f, 60.0f, 120.0f}) {
        for (const float z : {9.0f, 9.2f, 9.45f, 9.7f, 9.9f}) {
            SCOPED_TRACE(testing::Message() << hz << " Hz, enemy at z " << z);
            CombatSession s(data.Path());
            engine::GameObject& enemy = s.SpawnEnemy(0, z, 180);
            engine::GameObject& wall = s.SpawnWall({0, 1, 5}, {3, 2, 0.1f}); // between them
            Get<Gun>(enemy).Shoot(false);
            float minZ = 100;
            while (!s.Bullets().empty() && engine::Time::Now() < 60) {
                for (Bullet* b : s.Bullets())
                    minZ = std::min(minZ, b->transform().Position().z);
                s.Step(1, 1.0f / hz);
            }
            EXPECT_GT(minZ, 5 - 1.2f); // stopped within a step's travel past the wall
            EXPECT_FLOAT_EQ(s.Health().Health(), 100.0f);

            s.Scene().Destroy(&wall);
            s.Step(1, 1.0f / hz);
            Get<Gun>(enemy).Shoot(false);
            ASSERT_TRUE(s.StepUntil([&] { return s.Bullets().empty(); }, 1.0f, 1.0f / hz));
            EXPECT_FLOAT_EQ(s.Health().Health(), 95.0f); // the player was hit
        }
    }
}

} // namespace
