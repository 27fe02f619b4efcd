// Shortcut builders on real bodies, renderers, widgets and animators.
#include <gtest/gtest.h>

#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorSystem.h"
#include "platform/app/FrameLoop.h"
#include "platform/core/Time.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "platform/support/SceneWith.h"
#include "platform/tween/TargetTweens.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Widgets.h"

using namespace engine;

namespace {

// Holds a scene with physics, animators and tweens. Step advances the tween manager alone, with
// the same time on both clocks, so a test that needs physics to run has to drive the scene through
// a FrameLoop instead.
class TargetTweensTest : public ::testing::Test {
protected:
    void SetUp() override { Time::Reset(); }
    void TearDown() override {
        // TearDown runs before the scene member is destroyed, so the current-scene pointer is
        // cleared while the scene still exists.
        Scene::SetCurrent(nullptr);
        Time::Reset();
    }
    void Step(float dt, int n = 1) {
        for (int i = 0; i < n; ++i)
            TweenManager::Of(scene).Update(dt, dt);
    }
    SceneWith<engine::PhysicsWorld, engine::AnimatorSystem, engine::TweenManager> scene;
};

TEST_F(TargetTweensTest, RigidBodyMovesThroughThePhysicsStep) {
    FrameLoop loop(scene);
    auto& go = scene.CreateObject("enemy");
    auto& body = go.AddComponent<Rigidbody>();
    // A kinematic body is moved by script and not by forces, so gravity does not disturb the path.
    body.SetIsKinematic(true);
    loop.Step(0.02f);
    TweenMove(body, {0, 0, 4}, 1).SetEase(Ease::Linear);
    // 60 steps of 0.02 s make 1.2 s. The extra 0.2 s beyond the tween's end gives the physics step
    // time to carry the last position over to both the body and the transform.
    for (int i = 0; i < 60; ++i)
        loop.Step(0.02f);
    EXPECT_LT(glm::distance(body.Position(), Vector3(0, 0, 4)), 1e-3);
    EXPECT_LT(glm::distance(go.transform().Position(), Vector3(0, 0, 4)), 1e-3);
}

TEST_F(TargetTweensTest, MaterialFlashAsAYoyoEndsAtTheStartColour) {
    auto& go = scene.CreateObject("body");
    auto& renderer = go.AddComponent<MeshRenderer>();
    // Sets a known start colour, since the second yoyo pass has to return to it.
    renderer.GetMaterial().SetColor("_EmissionColor", Color::Black());
    int completes = 0;
    TweenColor(renderer, "_EmissionColor", Color::Red(), 0.1f)
        .SetLoops(2, LoopType::Yoyo)
        .SetEase(Ease::Linear)
        .OnComplete([&] { ++completes; });
    // The duration counts per pass, so one step of 0.1 s reaches red and the next returns to
    // black. Completion is reported once, after both passes.
    Step(0.1f);
    EXPECT_EQ(renderer.GetMaterial().GetColor("_EmissionColor"), Color::Red());
    Step(0.1f);
    EXPECT_EQ(renderer.GetMaterial().GetColor("_EmissionColor"), Color::Black());
    EXPECT_EQ(completes, 1);

    TweenFloat(renderer, "_Arc2", 360, 1).SetEase(Ease::Linear);
    TweenFade(renderer, 0, 1).SetEase(Ease::Linear);
    Step(0.5f);
    EXPECT_FLOAT_EQ(renderer.GetMaterial().GetFloat("_Arc2"), 180);
    EXPECT_FLOAT_EQ(renderer.GetMaterial().GetColor().a, 0.5f);
    // Two, because the flash has already finished. Float and fade tweens on one renderer share it
    // as their target.
    EXPECT_EQ(TweenManager::Of(scene).KillTweensOf(renderer), 2);
}

TEST_F(TargetTweensTest, SpriteAndWidgets) {
    auto& sprite = scene.CreateObject("blood").AddComponent<SpriteRenderer>();
    TweenFade(sprite, 0, 1).SetEase(Ease::Linear);
    auto& ui = scene.CreateObject("ui");
    auto& image = ui.AddComponent<Image>();
    // The tween reads its start from the widget, so the fill has to be 0 for the halfway value to
    // be 0.5.
    image.SetFillAmount(0);
    TweenFillAmount(image, 1, 1).SetEase(Ease::Linear);
    auto& sliderObject = scene.CreateObject("slider");
    auto& slider = sliderObject.AddComponent<Slider>();
    // Starts outside the range 0 to 1, so a missing notification cannot pass for a tweened value.
    float notified = -1;
    slider.OnValueChanged.Subscribe(nullptr, [&](float v) { notified = v; });
    TweenValue(slider, 1, 1).SetEase(Ease::Linear);
    auto& text = scene.CreateObject("label").AddComponent<Text>();
    TweenText(text, "abcd", 1).SetEase(Ease::Linear);
    TweenFade(text, 0.2f, 1).SetEase(Ease::Linear);
    Step(0.5f);
    EXPECT_FLOAT_EQ(sprite.GetColor().a, 0.5f);
    EXPECT_FLOAT_EQ(image.FillAmount(), 0.5f);
    EXPECT_FLOAT_EQ(slider.Value(), 0.5f);
    EXPECT_FLOAT_EQ(notified, 0.5f);
    // Half of four characters are revealed.
    EXPECT_EQ(text.GetText(), "ab");
    // Halfway from an alpha of 1 to 0.2.
    EXPECT_FLOAT_EQ(text.Alpha(), 0.6f);
}

TEST_F(TargetTweensTest, LayerWeightAndDestroyedAnimator) {
    auto& go = scene.CreateObject("animated");
    auto& animator = go.AddComponent<Animator>();
    animator.AddLayer("Base", 1);
    // The second layer added has index 1. Its weight starts at 0, so a quarter of the tween gives
    // 0.25.
    animator.AddLayer("Catch", 0);
    TweenLayerWeight(animator, 1, 1, 1).SetEase(Ease::Linear);
    Step(0.25f);
    EXPECT_FLOAT_EQ(animator.GetLayerWeight(1), 0.25f);
    scene.Destroy(&go);
    // Finishes the destruction, so the next step meets a tween whose animator no longer exists.
    scene.RunEndOfFrame();
    Step(0.25f); // the animator is gone: the tween stops without touching it
    EXPECT_EQ(TweenManager::Of(scene).ActiveCount(), 0);
}

} // namespace
