#include <gtest/gtest.h>

#include "CountingAllocator.h"

#include "platform/animation/AnimationComponents.h"
#include "platform/animation/AnimatorSystem.h"
#include "platform/animation/PoseDriver.h"
#include "platform/assets/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/scene/Scene.h"
#include "platform/support/SceneWith.h"

using namespace engine;

namespace {

// A two-legged, two-armed skeleton with an animator of the player's kind and a small clip set.
const char* const Character = R"({
  "name": "Body",
  "components": [
    {"type": "Animator",
     "_parameters": [{"name": "WalkingSpeed", "type": "Float"}, {"name": "Hold", "type": "Trigger"},
                     {"name": "Shoot", "type": "Trigger"}, {"name": "IsCaught", "type": "Bool"},
                     {"name": "Wave", "type": "Trigger"}],
     "_layers": [{"name": "Base"}, {"name": "CatchingAndThrowing"}, {"name": "Shooting", "weight": 1}]},
    {"type": "PoseDriver"}
  ],
  "children": [{"name": "Hips", "children": [
    {"name": "LeftLeg"}, {"name": "RightLeg", "rotation": [0, 90, 0]},
    {"name": "Spine", "children": [
      {"name": "LeftArm", "position": [-0.3, 0.5, 0], "children": [
        {"name": "LeftForearm", "position": [0, -0.3, 0], "children": [{"name": "LeftHand", "position": [0, -0.3, 0]}]}]},
      {"name": "RightArm"}]}]}]})";

const char* const Clips = R"({
  "locomotion": {"cyclesPerUnit": 0.5, "fullStrideSpeed": 4,
    "bones": [{"bone": "Hips/LeftLeg", "swing": [40, 0, 0]},
              {"bone": "Hips/RightLeg", "swing": [40, 0, 0], "phase": 0.5},
              {"bone": "Hips/Spine/LeftArm", "swing": [30, 0, 0], "phase": 0.5}]},
  "poses": [
    {"name": "Hold", "layer": "CatchingAndThrowing", "parameter": "Hold", "fadeTime": 0.2,
     "bones": [{"bone": "Hips/Spine/LeftArm", "rotation": [-80, 0, 0]}]},
    {"name": "Caught", "layer": "Base", "parameter": "IsCaught", "fadeTime": 0,
     "bones": [{"bone": "Hips/LeftLeg", "rotation": [0, 0, 30]}]},
    {"name": "Aim", "layer": "Shooting", "fadeTime": 0, "bones": [{"bone": "Hips/Spine/RightArm", "rotation": [-90, 0, 0]}]},
    {"name": "Recoil", "layer": "Shooting", "parameter": "Shoot", "fadeTime": 0, "duration": 0.15,
     "bones": [{"bone": "Hips/Spine/RightArm", "rotation": [-120, 0, 0]}]},
    {"name": "Wave", "layer": "CatchingAndThrowing", "parameter": "Wave", "fadeTime": 0, "rate": 2,
     "bones": [{"bone": "Hips/Spine/LeftArm", "rotation": [0, 0, 150], "swing": [0, 0, 20], "phase": 0.25}]}],
  "ik": [{"goal": "LeftHand", "upper": "Hips/Spine/LeftArm", "lower": "Hips/Spine/LeftArm/LeftForearm",
          "end": "Hips/Spine/LeftArm/LeftForearm/LeftHand", "pole": [-1, 0, -1]}]})";

class PoseDriverTest : public testing::Test {
protected:
    PoseDriverTest() {
        RegisterAnimationComponents();
        root = &Instantiate(scene, *db.PrefabFromText("body.json", Character));
        animator = root->GetComponent<Animator>();
        driver = root->GetComponent<PoseDriver>();
        driver->SetClips(db.FromText<PoseSet>("clips.json", Clips));
        scene.RunStarts();
    }
    Quaternion Local(const char* path) { return root->transform().Find(path)->LocalRotation(); }
    static void ExpectRotation(const Quaternion& actual, const Vector3& degrees) {
        const Quaternion expected = Euler(degrees);
        EXPECT_GT(std::abs(glm::dot(actual, expected)), 0.99999f)
            << degrees.x << " " << degrees.y << " " << degrees.z;
    }
    AssetDatabase db;
    SceneWith<engine::AnimatorSystem> scene;
    GameObject* root = nullptr;
    Animator* animator = nullptr;
    PoseDriver* driver = nullptr;
};

TEST_F(PoseDriverTest, TheStrideAndRateOfTheRunFollowTheWalkingSpeedFromEachBonesRest) {
    ASSERT_TRUE(animator && driver);
    animator->SetFloat("WalkingSpeed", 2); // half the full stride; 1 cycle per second
    driver->Step(0.25f);                   // a quarter cycle: the swing at its peak
    EXPECT_NEAR(driver->LocomotionCycle(), 0.25f, 1e-5f);
    ExpectRotation(Local("Hips/LeftLeg"), {20, 0, 0});
    // The opposite leg swings the other way, on top of its rest turn.
    EXPECT_GT(std::abs(glm::dot(Local("Hips/RightLeg"), Euler(0, 90, 0) * Euler(-20, 0, 0))), 0.99999f);
    ExpectRotation(Local("Hips/Spine/LeftArm"), {-15, 0, 0});

    animator->SetFloat("WalkingSpeed", 8); // past full stride: amplitude 1, rate 4 cycles per second
    driver->Step(0.125f);                  // half a cycle on: the other peak
    EXPECT_NEAR(driver->LocomotionCycle(), 0.75f, 1e-5f);
    ExpectRotation(Local("Hips/LeftLeg"), {-40, 0, 0});

    animator->SetFloat("WalkingSpeed", 0); // standing: the cycle stops and the legs are at rest
    driver->Step(0.5f);
    EXPECT_NEAR(driver->LocomotionCycle(), 0.75f, 1e-5f);
    ExpectRotation(Local("Hips/LeftLeg"), {0, 0, 0});
}

TEST_F(PoseDriverTest, ATriggerPoseFadesInAndIsBlendedByItsLayerWeightUntilTheAnimatorIsRebound) {
    const int layer = animator->GetLayerIndex("CatchingAndThrowing");
    animator->SetTrigger("Hold");
    animator->SetLayerWeight(layer, 1);
    driver->Step(0.1f); // half of the 0.2 s fade
    EXPECT_FALSE(animator->IsTriggerSet("Hold")) << "the pose consumes its trigger";
    EXPECT_EQ(driver->CurrentPose(layer), "Hold");
    ExpectRotation(Local("Hips/Spine/LeftArm"), {-40, 0, 0});
    driver->Step(0.2f);
    ExpectRotation(Local("Hips/Spine/LeftArm"), {-80, 0, 0});
    animator->SetLayerWeight(layer, 0.25f);
    driver->Step(0.1f); // the pose holds; a quarter of it shows
    ExpectRotation(Local("Hips/Spine/LeftArm"), {-20, 0, 0});

    animator->Rebind();
    animator->SetLayerWeight(layer, 1);
    driver->Step(0.1f);
    EXPECT_EQ(driver->CurrentPose(layer), "");
    ExpectRotation(Local("Hips/Spine/LeftArm"), {0, 0, 0});
}

TEST_F(PoseDriverTest, AShortClipReturnsToTheLayersDefaultPoseAndABoolPoseOverridesTheRun) {
    const int shooting = animator->GetLayerIndex("Shooting");
    driver->Step(0.02f);
    EXPECT_EQ(driver->CurrentPose(shooting), "Aim");
    ExpectRotation(Local("Hips/Spine/RightArm"), {-90, 0, 0});
    animator->SetTrigger("Shoot");
    driver->Step(0.02f);
    ExpectRotation(Local("Hips/Spine/RightArm"), {-120, 0, 0});
    driver->Step(0.1f);
    EXPECT_EQ(driver->CurrentPose(shooting), "Recoil");
    driver->Step(0.05f); // 0.17 s in: the 0.15 s kick is over
    EXPECT_EQ(driver->CurrentPose(shooting), "Aim");
    ExpectRotation(Local("Hips/Spine/RightArm"), {-90, 0, 0});

    animator->SetFloat("WalkingSpeed", 4);
    animator->SetBool("IsCaught", true);
    driver->Step(0.125f);
    ExpectRotation(Local("Hips/LeftLeg"), {0, 0, 30});
    animator->SetBool("IsCaught", false);
    driver->Step(0.25f); // the run is back: cycle 0.75, full swing
    ExpectRotation(Local("Hips/LeftLeg"), {-40, 0, 0});
}

TEST_F(PoseDriverTest, ClipsNamingBonesOrLayersTheCharacterLacksAreReportedByName) {
    auto bad = db.FromText<PoseSet>("bad.json",
                                    R"({"locomotion": {"bones": [{"bone": "Hips/Tail", "swing": [10, 0, 0]}]},
      "poses": [{"name": "Wave", "layer": "Waving", "bones": []}],
      "ik": [{"goal": "RightHand", "upper": "Hips", "lower": "Hips/Elbow", "end": "Hips/Hand"},
             {"goal": "LeftHand", "upper": "Hips", "lower": "Hips/A", "end": "Hips/B"}]})");
    const char* body =
        R"({"name": "Odd", "components": [{"type": "Animator"}, {"type": "PoseDriver"}],
      "children": [{"name": "Hips", "children": [{"name": "A"}, {"name": "B"}]}]})";
    LogCapture log;
    GameObject& odd = Instantiate(scene, *db.PrefabFromText("odd.json", body));
    odd.GetComponent<PoseDriver>()->SetClips(bad);
    scene.RunStarts();
    odd.GetComponent<PoseDriver>()->Step(0.1f);
    EXPECT_TRUE(
        log.HasFragment(LogLevel::Error, "PoseDriver on 'Odd': the locomotion clip names bone 'Hips/Tail'"));
    EXPECT_TRUE(log.HasFragment(LogLevel::Error,
                                "pose 'Wave' is on layer 'Waving', which the animator does not have"));
    EXPECT_TRUE(log.HasFragment(
        LogLevel::Error, "the RightHand IK chain names bone 'Hips/Elbow', which the rig does not have"));
    EXPECT_TRUE(
        log.HasFragment(LogLevel::Error, "the LeftHand IK chain: bone 'Hips/B' is not a child of 'Hips/A'"));
}

TEST_F(PoseDriverTest, APoseSwingsWithItsRateFromTheMomentItsTriggerFires) {
    const int layer = animator->GetLayerIndex("CatchingAndThrowing");
    animator->SetLayerWeight(layer, 1);
    animator->SetTrigger("Wave");
    driver->Step(0.02f); // the pose starts: 0 s in, the swing a quarter cycle ahead (phase 0.25)
    ExpectRotation(Local("Hips/Spine/LeftArm"), {0, 0, 170});
    driver->Step(0.125f); // 2 cycles per second: a quarter cycle on, the swing crosses the middle
    ExpectRotation(Local("Hips/Spine/LeftArm"), {0, 0, 150});
    driver->Step(0.125f); // and another quarter: the far end
    ExpectRotation(Local("Hips/Spine/LeftArm"), {0, 0, 130});
}

// ---- hand IK ----

class PoseDriverIKTest : public PoseDriverTest {
protected:
    PoseDriverIKTest() {
        // Off the origin and turned, so any slip between world and local space shows.
        root->transform().SetPositionAndRotation({2, 0, 3}, Euler(0, 90, 0));
        animator->SetFloat("WalkingSpeed", 2); // the arm swings underneath
    }
    Transform& Bone(const char* path) { return *root->transform().Find(path); }
    Vector3 Shoulder() { return Bone("Hips/Spine/LeftArm").Position(); }
    Vector3 Elbow() { return Bone("Hips/Spine/LeftArm/LeftForearm").Position(); }
    Vector3 Hand() { return Bone("Hips/Spine/LeftArm/LeftForearm/LeftHand").Position(); }
    void Reach(const Vector3& target, float weight = 1) {
        animator->SetIKPosition(AvatarIKGoal::LeftHand, target);
        animator->SetIKPositionWeight(AvatarIKGoal::LeftHand, weight);
        driver->Step(0.1f);
    }
};

TEST_F(PoseDriverIKTest, TheHandReachesAReachableTargetWithTheElbowBentTowardThePole) {
    driver->Step(0.1f);
    const Vector3 shoulder = Shoulder();
    const Vector3 forward = root->transform().Forward(), left = -root->transform().Right();
    // Two points in front of the chest, one close (elbow bent hard) and one nearly at arm's length.
    for (const Vector3& offset : {forward * 0.25f + left * 0.05f, forward * 0.5f + Vector3(0, 0.2f, 0)}) {
        const Vector3 target = shoulder + offset;
        Reach(target);
        EXPECT_LT(Distance(Hand(), target), 0.01f)
            << "offset " << offset.x << " " << offset.y << " " << offset.z;
        EXPECT_NEAR(Distance(Shoulder(), Elbow()), 0.3f, 1e-4f) << "the bones keep their lengths";
        EXPECT_NEAR(Distance(Elbow(), Hand()), 0.3f, 1e-4f);
        // The pole points left and back: the elbow leaves the shoulder-hand line that way.
        const Vector3 mid = (Shoulder() + Hand()) * 0.5f;
        EXPECT_GT(Dot(Elbow() - mid, left - forward), 0.01f);
    }
}

TEST_F(PoseDriverIKTest, AnUnreachableTargetLeavesTheArmStraightAndPointingAtIt) {
    driver->Step(0.1f);
    const Vector3 target = Shoulder() + Vector3(1.5f, 0.8f, -2);
    Reach(target);
    EXPECT_NEAR(Distance(Shoulder(), Hand()), 0.6f, 1e-3f) << "full stretch";
    EXPECT_LT(Angle(Hand() - Shoulder(), target - Shoulder()), 0.5f);
}

TEST_F(PoseDriverIKTest, TheWeightBlendsFromTheAnimatedArmAndZeroLeavesItAsAnimated) {
    driver->Step(0.1f);
    const Vector3 target = Shoulder() + root->transform().Forward() * 0.4f;
    Reach(target, 0);
    const Vector3 animated = Hand();
    Reach(target, 0.5f);
    const float halfWay = Distance(Hand(), target);
    EXPECT_GT(halfWay, 0.05f);
    EXPECT_LT(halfWay, Distance(animated, target) - 0.05f);
    Reach(target, 1);
    Reach(target, 0); // released: the arm is the animation's again, nothing left bent
    const float swing = 15 * std::sin(6.28318530718f * (driver->LocomotionCycle() + 0.5f));
    ExpectRotation(Local("Hips/Spine/LeftArm"), {swing, 0, 0});
    ExpectRotation(Local("Hips/Spine/LeftArm/LeftForearm"), {0, 0, 0});
}

TEST_F(PoseDriverIKTest, AFrameAllocatesNothing) {
    animator->SetTrigger("Hold");
    animator->SetLayerWeight(animator->GetLayerIndex("CatchingAndThrowing"), 1);
    animator->SetIKPositionWeight(AvatarIKGoal::LeftHand, 0.8f);
    animator->SetIKRotationWeight(AvatarIKGoal::LeftHand, 0.5f);
    driver->Step(0.02f); // the first frame of a pose may settle its tables
    std::size_t before = bench::AllocationCount();
    ::operator delete(::operator new(16)); // the counter sees allocations
    ASSERT_EQ(bench::AllocationCount(), before + 1);
    before = bench::AllocationCount();
    for (int i = 0; i < 120; ++i) {
        animator->SetIKPosition(AvatarIKGoal::LeftHand, Shoulder() + Vector3(0.1f * (i % 7), 0, 0.4f));
        if (i % 30 == 0) animator->SetTrigger("Shoot");
        animator->SetBool("IsCaught", i % 50 < 10);
        driver->Step(1.0f / 60);
    }
    EXPECT_EQ(bench::AllocationCount() - before, 0u);
}

} // namespace
