/*
 * Drives a FrameLoop with hand-picked frame times and checks the global Time clocks and the number
 * of fixed steps. Time is shared by the whole process, so each test resets it before building its
 * loop and again at the end. Step runs one frame, Run a row of equal ones.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/app/FrameLoop.h"
#include "platform/core/Time.h"

using namespace engine;

namespace {

TEST(FrameLoop, FixedStepsFollowScaledTimeAndLongFramesAreClamped) {
    Time::Reset();
    Scene scene;
    FrameLoop loop(scene);
    int steps = 0;
    scene.AddHook(FramePhase::FixedStep, [&] {
        EXPECT_TRUE(Time::InFixedStep());
        EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.02f);
        ++steps;
    });
    loop.Run(50, 0.02f);
    EXPECT_EQ(steps, 50);
    // 1/3 s holds 16 whole steps of 0.02 s; the remaining 0.013 s or so may carry over, hence the
    // tolerance of 1 below.
    loop.Step(5.0f); // a hitch: simulated as the longest frame, 1/3 s
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 1.0f / 3);
    EXPECT_EQ(loop.FixedStepsLastFrame(), 16);
    Time::SetTimeScale(0.5f);
    steps = 0;
    loop.Run(100, 0.02f);
    EXPECT_NEAR(steps, 50, 1);
    Time::SetTimeScale(0);
    loop.Run(10, 0.02f);
    EXPECT_EQ(loop.FixedStepsLastFrame(), 0);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.02f);
    Time::Reset();
}

TEST(FrameLoop, AFrameTimeThatIsNotANumberCountsAsNoTimeAndTheClocksGoOn) {
    Time::Reset();
    Scene scene;
    FrameLoop loop(scene);
    loop.Run(10, 0.02f);
    const float before = Time::Now();
    loop.Step(std::numeric_limits<float>::quiet_NaN());
    loop.Step(std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(Time::Now(), before);
    loop.Run(10, 0.02f);
    EXPECT_NEAR(Time::Now(), before + 0.2f, 1e-4f);
    EXPECT_EQ(loop.FixedStepsLastFrame(), 1);
    Time::Reset();
}

} // namespace
