#include <gtest/gtest.h>

#include "library/utilities/CustomTweenExtensions.h"
#include "library/utilities/RenderExtensions.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorSystem.h"
#include "platform/support/SceneWith.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Widgets.h"

using namespace engine;

namespace {

TEST(RenderExtensions, PlayDetachedKeepsTheWorldPlacementAndDiesLater) {
    Scene scene;
    auto& enemy = scene.CreateObject("enemy");
    enemy.transform().SetPosition({3, 0, 7});
    auto& fx = scene.CreateObject("explosion", &enemy.transform());
    fx.transform().SetLocalPosition({0, 1, 0});
    auto& particles = fx.AddComponent<ParticleSystem>();
    ParticleExtension::PlayDetached(particles, 5);
    EXPECT_EQ(fx.transform().Parent(), nullptr);
    EXPECT_EQ(fx.transform().Position(), Vector3(3, 1, 7));
    EXPECT_TRUE(particles.IsPlaying());
    Handle<GameObject> handle(&fx);
    scene.Destroy(&enemy);
    scene.RunEndOfFrame();
    EXPECT_TRUE(handle); // no longer a child of the dead enemy
}

TEST(RenderExtensions, MaterialAlpha) {
    Material m(Color(0.2f, 0.4f, 0.6f, 1));
    MaterialExtension::SetAlpha(m, 0.25f);
    EXPECT_EQ(m.GetColor(), Color(0.2f, 0.4f, 0.6f, 0.25f));
    EXPECT_EQ(MaterialExtension::SetAlpha(Color::Red(), 0), Color(1, 0, 0, 0));
}

TEST(RenderExtensions, TweenHelpersOnTheRealWidgetAndAnimator) {
    SceneWith<engine::AnimatorSystem, engine::TweenManager> scene;
    Scene::SetCurrent(&scene);
    auto& text = scene.CreateObject("count").AddComponent<Text>();
    CustomTweenExtensions::AnimateNumberText(text, 0, 40, 1);
    auto& typed = scene.CreateObject("tip").AddComponent<Text>();
    CustomTweenExtensions::AnimateText(typed, "Grab!", 1).SetEase(Ease::Linear);
    auto& animator = scene.CreateObject("animator").AddComponent<Animator>();
    animator.AddLayer("Base", 1);
    animator.AddLayer("Shooting", 0);
    CustomTweenExtensions::AnimateLayerWeight(animator, 1, 1, 0.5f);
    TweenManager::Of(scene).Update(1, 1);
    EXPECT_EQ(text.GetText(), "40");
    EXPECT_EQ(typed.GetText(), "Grab!");
    EXPECT_FLOAT_EQ(animator.GetLayerWeight(1), 1);
    Scene::SetCurrent(nullptr);
}

} // namespace
