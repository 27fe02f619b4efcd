#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "library/utilities/CustomTweenExtensions.h"
#include "library/utilities/TweenManualUpdater.h"
#include "platform/app/FrameLoop.h"
#include "platform/core/Time.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/GameObject.h"
#include "platform/support/SceneWith.h"
#include "platform/tween/Tween.h"

using namespace engine;

namespace {

// A stand-in text label and animator with the members the templates use.
struct Label : Component {
    std::string text;
    std::string Text() const { return text; }
    void SetText(std::string s) { text = std::move(s); }
};
struct Layers : Component {
    float weights[2] = {0.2f, 0};
    float GetLayerWeight(int i) const { return weights[i]; }
    void SetLayerWeight(int i, float w) { weights[i] = w; }
};

class TweenHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Scene::SetCurrent(&scene);
    }
    void TearDown() override {
        Scene::SetCurrent(nullptr);
        Time::Reset();
    }
    void Step(float dt, int n = 1) {
        for (int i = 0; i < n; ++i)
            TweenManager::Of(scene).Update(dt, dt);
    }
    SceneWith<engine::TweenManager> scene;
};

TEST_F(TweenHelpers, AnimateNumberCountsUpToItsEnd) {
    std::vector<int> seen;
    CustomTweenExtensions::AnimateNumber(0, 10, 1, [&](int v) { seen.push_back(v); });
    Step(0.05f, 25);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GE(seen.front(), 0);
    EXPECT_EQ(seen.back(), 10);
    CustomTweenExtensions::AnimateNumber(0, 3, 1, nullptr); // no callback: nothing to call
    Step(1);
}

TEST_F(TweenHelpers, NumberTextAndTypedText) {
    auto& label = scene.CreateObject("label").AddComponent<Label>();
    CustomTweenExtensions::AnimateNumberText(label, 5, 8, 1);
    Step(1);
    EXPECT_EQ(label.text, "8");
    label.text = "";
    Tween typing = CustomTweenExtensions::AnimateText(label, "<b>Hey</b>", 3).SetEase(Ease::Linear);
    Step(1);
    EXPECT_EQ(label.text, "<b>H</b>");
    EXPECT_EQ(TweenManager::Of(scene).KillTweensOf(label), 1); // the label is the target
    EXPECT_FALSE(typing.IsActive());
}

TEST_F(TweenHelpers, AnimateMoveStartsFromItsStartValue) {
    auto& go = scene.CreateObject("walker");
    go.transform().SetPosition({50, 0, 0}); // already moved elsewhere
    CustomTweenExtensions::AnimateMove(go.transform(), {0, 0, 0}, {0, 0, 10}, 2).SetEase(Ease::Linear);
    Step(0.5f);
    EXPECT_NEAR(glm::distance(go.transform().Position(), Vector3(0, 0, 2.5f)), 0, 1e-5);
    CustomTweenExtensions::AnimateMove(go.transform(), {0, 0, 0}, {0.6f, 0, 0}, 1, true)
        .SetEase(Ease::Linear);
    Step(0.5f);
    EXPECT_EQ(go.transform().Position().x, 0); // 0.3 snaps to 0
}

TEST_F(TweenHelpers, KillingTheLayerWeightTweenKeepsTheLastWeight) {
    auto& layers = scene.CreateObject("animator").AddComponent<Layers>();
    Tween t = CustomTweenExtensions::AnimateLayerWeight(layers, 0, 1, 1).SetEase(Ease::Linear);
    Step(0.5f);
    t.Kill();
    Step(0.5f);
    EXPECT_NEAR(layers.weights[0], 0.6f, 1e-5);
}

TEST_F(TweenHelpers, ManualUpdaterAdvancesEverySecondFrameAtTenMillisecondFrames) {
    FrameLoop loop(scene);
    scene.CreateObject("updater").AddComponent<TweenManualUpdater>();
    std::vector<float> values;
    float value = 0;
    TweenManager::Of(scene)
        .To([&] { return value; },
            [&](float v) {
                value = v;
                values.push_back(v);
            },
            100.0f, 100)
        .SetEase(Ease::Linear)
        .SetManualUpdate();
    std::vector<int> updateFrames;
    for (int frame = 1; frame <= 8; ++frame) {
        const std::size_t before = values.size();
        loop.Step(0.01f);
        if (values.size() != before) updateFrames.push_back(frame);
    }
    EXPECT_EQ(updateFrames, (std::vector<int>{3, 5, 7})); // the first frame has no Update: Start runs first
    ASSERT_GE(values.size(), 2u);
    EXPECT_NEAR(values[1] - values[0], 0.02f, 1e-4); // 0.02 s at 1 unit per second
    RegisterUtilitiesComponents();
    EXPECT_NE(ComponentRegistry::Find("TweenManualUpdater"), nullptr);
}

} // namespace
