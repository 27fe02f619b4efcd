#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/Scene.h"
#include "platform/support/SceneWith.h"
#include "platform/tween/Tween.h"

// A real scene with its tween service; Step advances both clocks by the same amount.
class TweenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Time::Reset();
        engine::TweenManager::SetDefaultEase(engine::Ease::OutQuad);
    }
    void TearDown() override { engine::Time::Reset(); }
    void Step(float dt, int times = 1) {
        for (int i = 0; i < times; ++i)
            tweens.Update(dt, dt);
    }
    // A float tween over `value` from its current value.
    engine::Tween FloatTo(float end, float duration) {
        return tweens.To([this] { return value; }, [this](float v) { value = v; }, end, duration)
            .SetEase(engine::Ease::Linear);
    }

    SceneWith<engine::TweenManager> scene;
    engine::TweenManager& tweens = engine::TweenManager::Of(scene);
    float value = 0;
    std::vector<std::string> log;
};
