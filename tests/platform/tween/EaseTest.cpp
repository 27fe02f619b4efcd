/*
 * Checks easing curves, which map progress from 0 to 1 onto an eased value. One test walks the
 * enum's name table, so an ease added there is covered at both ends without a new case. The others
 * compare chosen values and look at the curves that leave the 0 to 1 range.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/tween/Ease.h"

using engine::Ease;

TEST(Ease, EveryEquationStartsAtZeroAndEndsAtOne) {
    for (const auto& entry : engine::EnumNames<Ease>::entries) {
        const auto ease = static_cast<Ease>(entry.value);
        EXPECT_NEAR(engine::Evaluate(ease, 0), 0, 1e-5) << entry.name;
        EXPECT_NEAR(engine::Evaluate(ease, 1), 1, 1e-5) << entry.name;
    }
}

TEST(Ease, KnownMidpoints) {
    struct Row {
        Ease ease;
        float t, expected;
    };
    // Worked by hand: InQuad gives 0.5 * 0.5 = 0.25, InCirc gives 1 - sqrt(1 - 0.36) = 0.2, and
    // OutBounce first touches 1 at t = 1 / 2.75.
    const Row rows[] = {
        {Ease::Linear, 0.3f, 0.3f},       {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},     {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},   {Ease::InOutCubic, 0.5f, 0.5f},
        {Ease::InQuart, 0.5f, 0.0625f},   {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::InOutSine, 0.5f, 0.5f},    {Ease::OutSine, 0.5f, 0.7071068f},
        {Ease::InExpo, 0.5f, 0.03125f},   {Ease::OutBounce, 1 / 2.75f, 1.0f},
        {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::InCirc, 0.6f, 0.2f},
    };
    for (const auto& r : rows)
        EXPECT_NEAR(engine::Evaluate(r.ease, r.t), r.expected, 1e-5) << static_cast<int>(r.ease);
}

TEST(Ease, BackOvershootsByTheStandardAmount) {
    float maxOut = 0, minIn = 0;
    // Samples finely enough to catch the peak within the 1e-3 tolerance.
    for (int i = 0; i <= 1000; ++i) {
        const float t = i / 1000.0f;
        maxOut = std::max(maxOut, engine::Evaluate(Ease::OutBack, t));
        minIn = std::min(minIn, engine::Evaluate(Ease::InBack, t));
    }
    // With overshoot 1.70158 the curve passes its end by about 10 %.
    EXPECT_NEAR(maxOut, 1.0998f, 1e-3);
    EXPECT_NEAR(minIn, -0.0998f, 1e-3);
    // A smaller overshoot overshoots less.
    EXPECT_LT(engine::Evaluate(Ease::OutBack, 0.7f, 0.5f), engine::Evaluate(Ease::OutBack, 0.7f));
}

TEST(Ease, ElasticOscillatesAroundTheEnd) {
    bool above = false, below = false;
    for (int i = 1; i < 100; ++i) {
        const float v = engine::Evaluate(Ease::OutElastic, i / 100.0f);
        above |= v > 1.01f;
        // Skips the first 30 samples, where the curve is still rising and a low value would prove
        // no oscillation.
        below |= i > 30 && v < 0.99f;
    }
    EXPECT_TRUE(above);
    EXPECT_TRUE(below);
}
