#include <gtest/gtest.h>

#include "platform/animation/AnimationComponents.h"
#include "platform/animation/AnimatorSystem.h"
#include "platform/assets/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/support/SceneWith.h"

using namespace engine;

namespace {

const char* const Character = R"({
  "name": "Girl",
  "components": [
    {"type": "Animator", "_speed": 1.25,
     "_parameters": [{"name": "WalkingSpeed", "type": "Float", "defaultFloat": 0.5},
                     {"name": "IsCaught", "type": "Bool", "defaultBool": true},
                     {"name": "Happy", "type": "Trigger"}],
     "_layers": [{"name": "Base"}, {"name": "CatchingAndThrowing", "weight": 0.25}, {"name": "DancingAndDying"}]},
    {"type": "SkinnedMeshBlendShapes", "_blendShapes": [{"name": "Smile"}, {"name": "Blink"}, {"name": "Sad", "weight": 100}]}
  ]})";

class AnimationTest : public testing::Test {
protected:
    AnimationTest() {
        RegisterAnimationComponents();
        GameObject& go = Instantiate(scene, *db.PrefabFromText("girl.json", Character));
        animator = go.GetComponent<Animator>();
        face = go.GetComponent<SkinnedMeshBlendShapes>();
    }
    AssetDatabase db;
    SceneWith<engine::AnimatorSystem> scene;
    Animator* animator = nullptr;
    SkinnedMeshBlendShapes* face = nullptr;
};

TEST_F(AnimationTest, ParametersStartAtTheirDesignerDefaultsAndAnswerByNameOrHash) {
    ASSERT_TRUE(animator && face);
    EXPECT_FLOAT_EQ(animator->GetFloat("WalkingSpeed"), 0.5f);
    EXPECT_TRUE(animator->GetBool("IsCaught"));
    EXPECT_FALSE(animator->IsTriggerSet("Happy"));
    EXPECT_FLOAT_EQ(animator->Speed(), 1.25f);

    const int speedId = Animator::StringToHash("WalkingSpeed");
    EXPECT_EQ(speedId, Animator::StringToHash(std::string("Walking") + "Speed"));
    EXPECT_NE(speedId, Animator::StringToHash("IsCaught"));
    animator->SetFloat(speedId, 3);
    EXPECT_FLOAT_EQ(animator->GetFloat("WalkingSpeed"), 3);
    animator->SetBool("IsCaught", false);
    EXPECT_FALSE(animator->GetBool(Animator::StringToHash("IsCaught")));

    animator->SetTrigger("Happy");
    animator->SetTrigger("Happy");
    EXPECT_TRUE(animator->IsTriggerSet("Happy"));
    EXPECT_EQ(animator->TriggerCount("Happy"), 2);
    EXPECT_TRUE(animator->ConsumeTrigger("Happy"));
    EXPECT_FALSE(animator->ConsumeTrigger("Happy"));
    animator->SetTrigger("Happy");
    animator->ResetTrigger("Happy");
    EXPECT_FALSE(animator->IsTriggerSet("Happy"));
}

TEST_F(AnimationTest, LayersByNameWithClampedWeightsAndAFixedBaseLayer) {
    EXPECT_EQ(animator->LayerCount(), 3);
    EXPECT_EQ(animator->GetLayerIndex("DancingAndDying"), 2);
    EXPECT_EQ(animator->GetLayerIndex("Shooting"), -1);
    EXPECT_EQ(animator->GetLayerName(1), "CatchingAndThrowing");
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(0), 1);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), 0.25f);
    animator->SetLayerWeight(1, 1.7f);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), 1);
    animator->SetLayerWeight(2, -0.5f);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(2), 0);
    animator->SetLayerWeight(0, 0.2f);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(0), 1);
}

TEST_F(AnimationTest, RebindReturnsToTheInitialStateButKeepsTheSpeed) {
    animator->SetFloat("WalkingSpeed", 9);
    animator->SetBool("IsCaught", false);
    animator->SetTrigger("Happy");
    animator->SetLayerWeight(1, 1);
    animator->SetLayerWeight(2, 1);
    animator->SetSpeed(2);
    animator->SetIKPosition(AvatarIKGoal::LeftHand, {1, 2, 3});
    animator->SetIKPositionWeight(AvatarIKGoal::LeftHand, 0.8f);
    const int before = animator->RebindCount();

    animator->Rebind();
    EXPECT_EQ(animator->RebindCount(), before + 1);
    EXPECT_FLOAT_EQ(animator->GetFloat("WalkingSpeed"), 0.5f);
    EXPECT_TRUE(animator->GetBool("IsCaught"));
    EXPECT_FALSE(animator->IsTriggerSet("Happy"));
    EXPECT_EQ(animator->TriggerCount("Happy"), 0);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), 0.25f);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(2), 0);
    EXPECT_FLOAT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::LeftHand), 0);
    EXPECT_FLOAT_EQ(animator->Speed(), 2);
}

TEST_F(AnimationTest, HandIKGoalsAreKeptPerHand) {
    animator->SetIKPosition(AvatarIKGoal::LeftHand, {1, 0, 0});
    animator->SetIKPosition(AvatarIKGoal::RightHand, {-1, 0, 0});
    animator->SetIKPositionWeight(AvatarIKGoal::RightHand, 1.5f);
    animator->SetIKRotation(AvatarIKGoal::RightHand, Euler(0, 90, 0));
    animator->SetIKRotationWeight(AvatarIKGoal::RightHand, 0.5f);
    EXPECT_EQ(animator->GetIKPosition(AvatarIKGoal::LeftHand), Vector3(1, 0, 0));
    EXPECT_EQ(animator->GetIKPosition(AvatarIKGoal::RightHand), Vector3(-1, 0, 0));
    EXPECT_FLOAT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::LeftHand), 0);
    EXPECT_FLOAT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::RightHand), 1);
    EXPECT_FLOAT_EQ(animator->GetIKRotationWeight(AvatarIKGoal::RightHand), 0.5f);
    EXPECT_NEAR(Angle(animator->GetIKRotation(AvatarIKGoal::RightHand), Euler(0, 90, 0)), 0, 1e-3f);
}

TEST_F(AnimationTest, TheIKPassRunsOncePerFrameAfterUpdatesWhileEnabled) {
    std::vector<std::string> calls;
    struct Mover : Component {
        std::vector<std::string>* calls = nullptr;
        void Update() override { calls->push_back("update"); }
    };
    animator->gameObject().AddComponent<Mover>().calls = &calls;
    animator->IKPassEvent.Subscribe(nullptr, [&](int layer) {
        calls.push_back("ik" + std::to_string(layer));
        animator->SetIKPositionWeight(AvatarIKGoal::LeftHand, 0.8f);
    });
    scene.RunStarts();
    scene.RunUpdate();
    EXPECT_EQ(calls, (std::vector<std::string>{"update", "ik0"}));
    EXPECT_FLOAT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::LeftHand), 0.8f);
    animator->SetEnabled(false);
    scene.RunUpdate();
    animator->SetEnabled(true);
    animator->gameObject().SetActive(false);
    scene.RunUpdate();
    EXPECT_EQ(calls.size(), 3u); // one more update, no IK pass while off
}

TEST_F(AnimationTest, UnknownOrMistypedParametersWarnOnceAndChangeNothing) {
    LogCapture log;
    animator->SetFloat("Speed", 2);
    animator->SetFloat("Speed", 3);
    EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Has(LogLevel::Warning, "Animator on 'Girl': parameter 'Speed' does not exist"));

    animator->SetBool("WalkingSpeed", true); // a float, not a bool
    EXPECT_FLOAT_EQ(animator->GetFloat("WalkingSpeed"), 0.5f);
    EXPECT_TRUE(log.Has(LogLevel::Warning, "Animator on 'Girl': parameter 'WalkingSpeed' is not a Bool"));
    animator->SetLayerWeight(7, 1);
    EXPECT_TRUE(log.HasFragment(LogLevel::Warning, "no layer 7"));
}

TEST_F(AnimationTest, AnAnimatorBuiltInCodeWorksBeforeAwake) {
    GameObject& go = scene.CreateObject("Enemy");
    scene.BeginConstruction(); // Awake waits
    Animator& a = go.AddComponent<Animator>();
    a.AddParameter("Shoot", AnimatorParameterType::Trigger);
    a.AddLayer("Base");
    a.AddLayer("Shooting", 0.5f);
    a.SetTrigger("Shoot");
    EXPECT_TRUE(a.IsTriggerSet("Shoot"));
    EXPECT_FLOAT_EQ(a.GetLayerWeight(a.GetLayerIndex("Shooting")), 0.5f);
    scene.EndConstruction();
    EXPECT_FALSE(a.IsTriggerSet("Shoot")); // Awake starts from the initial state
}

TEST_F(AnimationTest, BlendShapeWeightsByIndexClampedTo0To100) {
    EXPECT_EQ(face->BlendShapeCount(), 3);
    EXPECT_EQ(face->GetBlendShapeIndex("Sad"), 2);
    EXPECT_EQ(face->GetBlendShapeIndex("Angry"), -1);
    EXPECT_EQ(face->GetBlendShapeName(0), "Smile");
    EXPECT_FLOAT_EQ(face->GetBlendShapeWeight(2), 100);
    face->SetBlendShapeWeight(0, 100);
    face->SetBlendShapeWeight(2, 0);
    EXPECT_FLOAT_EQ(face->GetBlendShapeWeight(0), 100);
    EXPECT_FLOAT_EQ(face->GetBlendShapeWeight(2), 0);
    face->SetBlendShapeWeight(1, 140);
    EXPECT_FLOAT_EQ(face->GetBlendShapeWeight(1), 100);
    face->SetBlendShapeWeight(1, -3);
    EXPECT_FLOAT_EQ(face->GetBlendShapeWeight(1), 0);

    LogCapture log;
    face->SetBlendShapeWeight(5, 50);
    EXPECT_FLOAT_EQ(face->GetBlendShapeWeight(5), 0);
    EXPECT_TRUE(log.HasFragment(LogLevel::Warning, "Blend shape index 5 out of range on 'Girl'"));
}

} // namespace
