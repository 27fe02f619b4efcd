// An enemy's animation on the real game scene: the "Shooting" layer raising the gun arm when a chase
// starts and lowering it when it stops (reversing from wherever a fade got to), the drop and slow rise
// of the gun when the player grabs the enemy, the kick at every shot, and the camera shake of a wall
// kill.
#include <gtest/gtest.h>

#include "game/enemies/EnemyAnimationController.h"
#include "game/enemies/EnemyChasingController.h"
#include "game/player/CatchSession.h"
#include "game/presentation/ShakeableTransform.h"
#include "platform/animation/PoseDriver.h"

using namespace spine_test;

namespace {

constexpr float Frame = GameSession::FrameTime;

class EnemyAnimation : public ::testing::Test {
protected:
    TempFolder data{"enemy-animation"};
};

struct EnemyRig {
    engine::GameObject& enemy;
    engine::Animator& animator =
        *enemy.transform().Find("Model")->gameObject().GetComponent<engine::Animator>();
    engine::PoseDriver& driver =
        *enemy.transform().Find("Model")->gameObject().GetComponent<engine::PoseDriver>();
    float Shooting() const { return animator.GetLayerWeight(animator.GetLayerIndex("Shooting")); }
    std::string_view Pose() const { return driver.CurrentPose(animator.GetLayerIndex("Shooting")); }
    EnemyChasingController& Chasing() const { return Get<EnemyChasingController>(enemy); }
};

// Steps until `seconds` have passed since `since` (game time).
void StepTo(CombatSession& s, float since, float seconds) {
    s.StepUntil([&] { return engine::Time::Now() >= since + seconds - 1e-4f; }, seconds + 1);
}

TEST_F(EnemyAnimation, AChaseRaisesTheGunOverHalfASecondAndAStopLowersItFromWhereverItGot) {
    CombatSession s(data.Path());
    EnemyRig rig{s.SpawnEnemy(-3, 12, 180)}; // far off to the side: it sees nothing by itself
    EXPECT_EQ(rig.Shooting(), 0);
    rig.Chasing().ChasingStartedEvent.Raise();
    const float started = engine::Time::Now();
    StepTo(s, started, 0.5f - 2 * Frame);
    EXPECT_GT(rig.Shooting(), 0.5f);
    EXPECT_LT(rig.Shooting(), 1);
    StepTo(s, started, 0.5f + Frame);
    EXPECT_FLOAT_EQ(rig.Shooting(), 1);
    EXPECT_EQ(rig.Pose(), "Aim");

    rig.Chasing().ChasingStoppedEvent.Raise();
    const float stopped = engine::Time::Now();
    StepTo(s, stopped, 0.2f);
    const float reached = rig.Shooting();
    EXPECT_GT(reached, 0.05f);
    EXPECT_LT(reached, 0.95f);
    // A chase again mid-fade: back up from the weight reached, not from 0 or 1.
    rig.Chasing().ChasingStartedEvent.Raise();
    s.Step();
    EXPECT_GT(rig.Shooting(), reached);
    EXPECT_LT(rig.Shooting(), reached + 0.2f);
    // And a stop mid-rise: down again from there, empty 0.5 s later.
    rig.Chasing().ChasingStoppedEvent.Raise();
    const float second = engine::Time::Now();
    const float before = rig.Shooting();
    s.Step();
    EXPECT_LT(rig.Shooting(), before);
    EXPECT_GT(rig.Shooting(), before - 0.2f);
    StepTo(s, second, 0.5f + Frame);
    EXPECT_EQ(rig.Shooting(), 0);
}

TEST_F(EnemyAnimation, AGrabDropsTheGunAtOnceRaisesItOverOnePointThreeSecondsAndLowersItAfterTheShot) {
    CatchSession s(data.Path());
    EnemyRig rig{s.SpawnEnemy(0, 3, 180)};
    s.KeepAfterDeath(rig.enemy);
    rig.Chasing().ChasingStartedEvent.Raise();
    s.StepSeconds(0.6f);
    ASSERT_FLOAT_EQ(rig.Shooting(), 1);
    int shots = 0;
    auto watch = Get<Gun>(rig.enemy).ShootEvent.Connect([&] { ++shots; });
    ASSERT_TRUE(s.WalkIntoEnemy());
    const float grabbed = engine::Time::Now();
    EXPECT_TRUE(rig.animator.GetBool("IsCaught"));
    EXPECT_LT(rig.Shooting(), 0.05f) << "the gun drops at once";
    StepTo(s, grabbed, 0.65f);
    EXPECT_GT(rig.Shooting(), 0.3f);
    EXPECT_LT(rig.Shooting(), 0.95f);
    StepTo(s, grabbed, 1.3f + Frame);
    EXPECT_FLOAT_EQ(rig.Shooting(), 1);
    EXPECT_EQ(shots, 0);
    // The held enemy's one shot, 1.5 s after the grab: a kick, then the gun goes down over 1 s.
    ASSERT_TRUE(s.StepUntil([&] { return shots == 1; }, 0.3f));
    const float shot = engine::Time::Now();
    EXPECT_EQ(rig.animator.TriggerCount("Shoot"), 1);
    s.Step();
    EXPECT_EQ(rig.Pose(), "Recoil");
    StepTo(s, shot, 0.5f);
    EXPECT_GT(rig.Shooting(), 0.05f);
    EXPECT_LT(rig.Shooting(), 0.95f);
    StepTo(s, shot, 1 + Frame);
    EXPECT_EQ(rig.Shooting(), 0);
    EXPECT_TRUE(rig.animator.GetBool("IsCaught")) << "held until thrown and recovered";
}

TEST_F(EnemyAnimation, AWallKillShakesTheCameraOnceAndABulletKillNotAtAll) {
    struct Case {
        EnemyKillReason reason;
        float trauma;
    } cases[] = {{EnemyKillReason::HitWall, 0.6f}, {EnemyKillReason::Bullet, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reason " << static_cast<int>(c.reason));
        CombatSession s(data.Path());
        engine::GameObject& enemy = s.SpawnEnemy(-3, 12, 180);
        ShakeableTransform& shake = *CameraShakeProvider::Instance()->GetShakeableTransform();
        shake.trauma = 0;
        auto& killed = Get<EnemyKilledDetector>(enemy);
        killed.OnKill(c.reason);
        EXPECT_FLOAT_EQ(shake.trauma, c.trauma);
        killed.KilledEvent.Raise(); // a second report of the same death
        EXPECT_FLOAT_EQ(shake.trauma, c.trauma);
    }
}

} // namespace
