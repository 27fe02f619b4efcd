#include <gtest/gtest.h>

#include "platform/animation/AnimationComponents.h"
#include "platform/animation/PoseDriver.h"
#include "platform/assets/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/scene/Scene.h"

using namespace engine;

namespace {

// A two-legged, two-armed skeleton with an animator of the player's kind and a small clip set.
const char* const Character = R"({
  "name": "Body",
  "components": [
    {"type": "Animator",
     "_parameters": [{"name": "WalkingSpeed", "type": "Float"}, {"name": "Hold", "type": "Trigger"},
                     {"name": "Shoot", "type": "Trigger"}, {"name": "IsCaught", "type": "Bool"}],
     "_layers": [{"name": "Base"}, {"name": "CatchingAndThrowing"}, {"name": "Shooting", "weight": 1}]},
    {"type": "PoseDriver"}
  ],
  "children": [{"name": "Hips", "children": [
    {"name": "LeftLeg"}, {"name": "RightLeg", "rotation": [0, 90, 0]},
    {"name": "Spine", "children": [{"name": "LeftArm"}, {"name": "RightArm"}]}]}]})";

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
     "bones": [{"bone": "Hips/Spine/RightArm", "rotation": [-120, 0, 0]}]}]})";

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
    Scene scene;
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
      "poses": [{"name": "Wave", "layer": "Waving", "bones": []}]})");
    const char* body =
        R"({"name": "Odd", "components": [{"type": "Animator"}, {"type": "PoseDriver"}],
      "children": [{"name": "Hips"}]})";
    LogCapture log;
    GameObject& odd = Instantiate(scene, *db.PrefabFromText("odd.json", body));
    odd.GetComponent<PoseDriver>()->SetClips(bad);
    scene.RunStarts();
    odd.GetComponent<PoseDriver>()->Step(0.1f);
    EXPECT_TRUE(
        log.HasFragment(LogLevel::Error, "PoseDriver on 'Odd': the locomotion clip names bone 'Hips/Tail'"));
    EXPECT_TRUE(log.HasFragment(LogLevel::Error,
                                "pose 'Wave' is on layer 'Waving', which the animator does not have"));
}

} // namespace
