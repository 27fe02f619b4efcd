/*
 * Checks the shortcuts that tween a transform's position, scale and rotation. Each test starts
 * tweens on transforms in a real scene, steps the manager and reads the transform back. The
 * shortcuts also make the transform the tween's target, which is what lets KillTweensOf find them.
 */
#include "platform/tween/Shortcuts.h"
#include "TweenFixture.h"
#include "platform/scene/GameObject.h"

using namespace engine;

using ShortcutsTest = TweenFixture;

TEST_F(ShortcutsTest, TransformShortcutsWriteWorldAndLocalValues) {
    auto& parent = scene.CreateObject("parent");
    // The offset makes world and local space differ: reaching world (0, 0, 4) needs a local x of
    // -10, so writing the value into the wrong space would fail.
    parent.transform().SetPosition({10, 0, 0});
    auto& child = scene.CreateObject("child", &parent.transform());
    TweenMove(child.transform(), {0, 0, 4}, 1).SetEase(Ease::Linear);
    auto& other = scene.CreateObject("other");
    TweenScale(other.transform(), 3, 1).SetEase(Ease::Linear);
    Step(0.5f);
    EXPECT_NEAR(other.transform().LocalScale().x, 2, 1e-5);
    Step(0.5f);
    EXPECT_NEAR(glm::distance(child.transform().Position(), Vector3(0, 0, 4)), 0, 1e-4);

    TweenMoveLocal(child.transform(), {1, 0, 0}, 1).SetEase(Ease::Linear);
    Step(1);
    EXPECT_NEAR(glm::distance(child.transform().LocalPosition(), Vector3(1, 0, 0)), 0, 1e-5);
    // Nothing is left to kill, because finished tweens are no longer active.
    EXPECT_EQ(tweens.KillTweensOf(child.transform()), 0);
}

TEST_F(ShortcutsTest, LookAtTurnsAboutUpAtConstantSpeed) {
    auto& go = scene.CreateObject("enemy");
    go.transform().SetPosition({0, 0, 0});
    // Behind the enemy: a 180 degree turn at 90 degrees per second takes 2 s.
    Tween t = TweenLookAt(go.transform(), {0, 0, -5}, 90).SetSpeedBased().SetEase(Ease::Linear);
    Step(1);
    EXPECT_NEAR(Angle(go.transform().Rotation(), QuaternionIdentity()), 90, 0.1);
    EXPECT_NEAR(go.transform().Forward().y, 0, 1e-4); // stays level
    Step(1);
    EXPECT_NEAR(Dot(go.transform().Forward(), axis::Back), 1, 1e-4);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(ShortcutsTest, RotateAndKillEveryTweenOnATransform) {
    auto& go = scene.CreateObject("radar");
    TweenRotate(go.transform(), Euler(0, 90, 0), 1).SetEase(Ease::Linear);
    TweenScale(go.transform(), 0, 1);
    TweenMoveAxis(go.transform(), 1, 5, 1);
    Step(0.5f);
    EXPECT_NEAR(Angle(go.transform().Rotation(), QuaternionIdentity()), 45, 0.1);
    // The rotation, scale and axis tweens all count, although each drives a different property.
    EXPECT_EQ(tweens.KillTweensOf(go.transform()), 3);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}
