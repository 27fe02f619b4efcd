// The player's animation on the real game scene: the catching layer's fades around a grab and a throw,
// the hands put on the held enemy by IK and released for the push, the dance on a win, the reset at a
// level load, and the walking speed the run follows.
#include <gtest/gtest.h>

#include "game/player/AnimationSpeedSetter.h"
#include "game/player/CatchSession.h"
#include "game/player/PlayerAnimationController.h"
#include "game/player/PlayerIKController.h"
#include "game/player/SpeedCalculatorBasedOnMovement.h"
#include "platform/animation/PoseDriver.h"

using namespace spine_test;
using engine::AvatarIKGoal;

namespace {

constexpr float Frame = GameSession::FrameTime;

// A layer fade (the tween library's default ease) is under way, neither begun nor done.
void ExpectMidFade(float weight) {
    EXPECT_GT(weight, 0.05f);
    EXPECT_LT(weight, 0.95f);
}

class PlayerAnimation : public ::testing::Test {
protected:
    TempFolder data{"player-animation"};
};

struct AnimationSession : CatchSession {
    using CatchSession::CatchSession;
    PlayerAnimationController& Animation() { return ComponentAt<PlayerAnimationController>("Player"); }
    engine::Animator& Animator() { return ComponentAt<engine::Animator>("Player/Model"); }
    engine::PoseDriver& Driver() { return ComponentAt<engine::PoseDriver>("Player/Model"); }
    int Layer(const char* name) { return Animator().GetLayerIndex(name); }
    float Catching() { return Animator().GetLayerWeight(Layer("CatchingAndThrowing")); }
    float EndPose() { return Animator().GetLayerWeight(Layer("DancingAndDying")); }
    std::string_view Pose(const char* layer) { return Driver().CurrentPose(Layer(layer)); }
    float IKWeight(AvatarIKGoal goal) { return Animator().GetIKPositionWeight(goal); }
    engine::Vector3 Hand(const char* side) {
        const std::string s = side;
        return Object("Player/Model/Hips/Spine/" + s + "Arm/" + s + "Forearm/" + s + "Hand")
            .transform()
            .Position();
    }
    engine::Vector3 Target(const char* side) {
        return Object(std::string("Player/Hand Targets/") + side).transform().Position();
    }
    // Steps until `seconds` have passed since `since` (game time).
    void StepTo(float since, float seconds) {
        StepUntil([&] { return engine::Time::Now() >= since + seconds - 1e-4f; }, seconds + 1);
    }
};

TEST_F(PlayerAnimation, AGrabFadesTheCatchingLayerInOverAThirdOfASecondWithBothHandsOnTheHeldEnemy) {
    AnimationSession s(data.Path());
    s.SpawnEnemy(0, 3, 180);
    EXPECT_EQ(s.Catching(), 0);
    ASSERT_TRUE(s.WalkIntoEnemy());
    const float grabbed = engine::Time::Now();
    EXPECT_EQ(s.Animator().TriggerCount("Hold"), 1);
    s.StepTo(grabbed, 0.15f);
    ExpectMidFade(s.Catching());
    EXPECT_EQ(s.Pose("CatchingAndThrowing"), "Hold");
    for (AvatarIKGoal goal : {AvatarIKGoal::LeftHand, AvatarIKGoal::RightHand})
        EXPECT_FLOAT_EQ(s.IKWeight(goal), PlayerIKController::HoldingWeight);
    s.StepTo(grabbed, 0.3f - 2 * Frame);
    EXPECT_LT(s.Catching(), 1);
    s.StepTo(grabbed, 0.3f + Frame);
    EXPECT_FLOAT_EQ(s.Catching(), 1);
    // Carried a while: the hands rest on the enemy's sides, where the targets are.
    s.StepTo(grabbed, 0.8f);
    EXPECT_LT(engine::Distance(s.Animator().GetIKPosition(AvatarIKGoal::LeftHand), s.Target("Left")), 1e-4f);
    EXPECT_LT(engine::Distance(s.Animator().GetIKPosition(AvatarIKGoal::RightHand), s.Target("Right")),
              1e-4f);
    EXPECT_LT(engine::Distance(s.Hand("Left"), s.Target("Left")), 0.1f);
    EXPECT_LT(engine::Distance(s.Hand("Right"), s.Target("Right")), 0.1f);
}

TEST_F(PlayerAnimation, AThrowSoonAfterTheGrabPushesWithFreeHandsAndFadesTheLayerOutAfterEightTenths) {
    AnimationSession s(data.Path());
    s.SpawnEnemy(0, 3, 180);
    ASSERT_TRUE(s.WalkIntoEnemy());
    const float grabbed = engine::Time::Now();
    s.StepTo(grabbed, 0.1f);
    s.Lift();
    ASSERT_FALSE(s.Catcher().IsHolding());
    const float thrown = engine::Time::Now() - Frame; // the lift was read in that frame's updates
    EXPECT_TRUE(s.Animation().IsPushing());
    EXPECT_EQ(s.Animator().TriggerCount("Push"), 1);
    s.Step();
    EXPECT_EQ(s.Pose("CatchingAndThrowing"), "Push");
    EXPECT_GT(s.Catching(), 0.01f) << "the grab's fade-in goes on under the push";
    for (AvatarIKGoal goal : {AvatarIKGoal::LeftHand, AvatarIKGoal::RightHand})
        EXPECT_EQ(s.IKWeight(goal), 0) << "the hands let go for the push";
    s.StepTo(thrown, 0.8f - Frame);
    EXPECT_FLOAT_EQ(s.Catching(), 1);
    s.StepTo(thrown, 0.8f + 0.15f);
    ExpectMidFade(s.Catching());
    s.StepTo(thrown, 0.8f + 0.3f - 2 * Frame);
    EXPECT_GT(s.Catching(), 0);
    s.StepTo(thrown, 0.8f + 0.3f + Frame);
    EXPECT_EQ(s.Catching(), 0);
    EXPECT_EQ(s.IKWeight(AvatarIKGoal::LeftHand), 0);
}

TEST_F(PlayerAnimation, ANewGrabDuringThePushCancelsItsFadeOutAndTakesTheHandsBack) {
    AnimationSession s(data.Path());
    PlayerAnimationController& animation = s.Animation();
    animation.Hold();
    s.StepSeconds(0.4f);
    animation.Push();
    s.StepSeconds(0.5f);
    animation.Hold();
    EXPECT_FALSE(animation.IsPushing());
    s.StepSeconds(1.2f); // well past the first push's fade-out
    EXPECT_FLOAT_EQ(s.Catching(), 1);
    EXPECT_FLOAT_EQ(s.IKWeight(AvatarIKGoal::RightHand), PlayerIKController::HoldingWeight);
    EXPECT_EQ(s.Pose("CatchingAndThrowing"), "Hold");
}

TEST_F(PlayerAnimation, AWinDancesWithTheCatchingLayerEmptyAndTheNextLoadStartsTheAnimatorOver) {
    AnimationSession s(data.Path());
    s.SpawnEnemy(0, 3, 180);
    ASSERT_TRUE(s.WalkIntoEnemy());
    s.StepSeconds(0.5f);
    ASSERT_FLOAT_EQ(s.Catching(), 1);
    s.MovePlayerToZ(s.Detector().FinishZ() + 1);
    s.Step();
    EXPECT_FLOAT_EQ(s.EndPose(), 1);
    EXPECT_EQ(s.Catching(), 0) << "dropped at once, though an enemy was held";
    EXPECT_EQ(s.Animator().TriggerCount("Dancing"), 1);
    s.Step();
    EXPECT_EQ(s.Pose("DancingAndDying"), "Dance");
    EXPECT_EQ(s.IKWeight(AvatarIKGoal::LeftHand), 0);

    const int rebinds = s.Animator().RebindCount();
    s.Animation().Push(); // a push end still pending fades a layer that is already empty
    s.Tap("UI/Level Up/Next Button");
    EXPECT_EQ(s.Animator().RebindCount(), rebinds + 1);
    EXPECT_FALSE(s.Animation().IsPushing());
    s.Step();
    EXPECT_EQ(s.EndPose(), 0);
    EXPECT_EQ(s.Catching(), 0);
    EXPECT_EQ(s.Pose("DancingAndDying"), "");
    EXPECT_EQ(s.Pose("CatchingAndThrowing"), "");
    s.StepSeconds(1.2f);
    EXPECT_EQ(s.Catching(), 0);
}

TEST_F(PlayerAnimation, DeathCollapsesOnTheEndPoseLayerEveryTimeItIsReported) {
    AnimationSession s(data.Path());
    s.Animation().Hold();
    s.StepSeconds(0.4f);
    for (int report = 1; report <= 2; ++report) {
        s.Animation().Die();
        EXPECT_FLOAT_EQ(s.EndPose(), 1);
        EXPECT_EQ(s.Catching(), 0);
        EXPECT_EQ(s.Animator().TriggerCount("Dying"), report);
        s.Step();
        EXPECT_EQ(s.Pose("DancingAndDying"), "Die");
    }
}

TEST_F(PlayerAnimation, TheRunFollowsTheMeasuredSpeedAndASlowingSpeedEasesDown) {
    AnimationSession s(data.Path());
    auto& calculator = s.ComponentAt<TazuLabs::SpeedCalculatorBasedOnMovement>("Player");
    struct Case {
        float measured, shown;
    } cases[] = {
        {3, 3},                                      // at speed: shown as measured
        {0.5f, 2.5f},                                // below 1 and falling: a fifth of the way down
        {0, 2},                                      // again
        {1.5f, 1.5f},                                // at 1 or more: as measured, even when falling
        {0.2f, 1.24f}, {0.8f, 1.152f}, {1.1f, 1.1f}, // rising: as measured
    };
    for (const Case& c : cases) {
        calculator.SpeedChangedEvent.Raise(c.measured);
        EXPECT_NEAR(s.Animator().GetFloat("WalkingSpeed"), c.shown, 1e-4f) << "measured " << c.measured;
    }
}

} // namespace
