// Tweens advance once per frame, after coroutines and before LateUpdate.
#include <gtest/gtest.h>

#include <vector>

#include "platform/app/FrameLoop.h"
#include "platform/core/Time.h"
#include "platform/scene/GameObject.h"
#include "platform/support/SceneWith.h"
#include "platform/tween/Tween.h"

using namespace engine;

namespace {

struct Observer : Component {
    // Has to be set before the first frame, since both callbacks dereference it.
    float* value = nullptr;
    std::vector<float> seenInUpdate, seenInLate;
    void Update() override { seenInUpdate.push_back(*value); }
    void LateUpdate() override { seenInLate.push_back(*value); }
};

TEST(TweenFramePhase, AdvancedOncePerFrameBetweenUpdateAndLateUpdate) {
    Time::Reset();
    SceneWith<engine::TweenManager> scene;
    FrameLoop loop(scene);
    float value = 0;
    auto& observer = scene.CreateObject("observer").AddComponent<Observer>();
    observer.value = &value;
    loop.Step(0.1f); // the observer starts
    TweenManager::Of(scene)
        .To([&] { return value; }, [&](float v) { value = v; }, 1.0f, 0.4f)
        .SetEase(Ease::Linear);
    // Four steps of 0.1 s over a linear 0.4 s tween give 0.25, 0.5, 0.75 and 1. In the last step
    // Update runs before the tween moves and still sees 0.75, while LateUpdate runs after it and
    // sees 1.
    for (int i = 0; i < 4; ++i)
        loop.Step(0.1f);
    // One sample comes from the step that started the observer and four from the loop.
    ASSERT_EQ(observer.seenInLate.size(), 5u);
    EXPECT_NEAR(observer.seenInUpdate.back(), 0.75f, 1e-5); // the previous frame's value
    EXPECT_NEAR(observer.seenInLate.back(), 1.0f, 1e-5);    // this frame's value
    Scene::SetCurrent(nullptr);
    Time::Reset();
}

} // namespace
