/*
 * Checks quaternion helpers for shortest rotation, angular velocity and smoothing. Results are
 * compared by angle or with tolerances, since the arithmetic is inexact. The smoothing helpers
 * take no time step and read it from the engine clock, so their fixture begins a frame first. They
 * also carry a velocity or derivative from call to call, which the caller must keep.
 */
#include <gtest/gtest.h>

#include "library/utilities/QuaternionUtil.h"
#include "platform/core/Time.h"

using engine::Quaternion;
using engine::Vector3;

namespace {

float AngleTo(const Quaternion& a, const Quaternion& b) {
    return engine::Angle(a, b);
}

TEST(QuaternionUtil, ShortestRotationOfAQuaternionAndItsNegationIsIdentity) {
    const Quaternion q = engine::Euler(10, 70, -30);
    // A quaternion and its negation describe the same orientation, so the rotation between them
    // must be none, not a full turn. Identity may come out with w as 1 or -1, hence the absolute
    // value below.
    const Quaternion r = QuaternionUtil::ShortestRotation(q, QuaternionUtil::Multiply(q, -1));
    EXPECT_NEAR(AngleTo(r, engine::QuaternionIdentity()), 0, 1e-2);
    EXPECT_NEAR(std::fabs(r.w), 1, 1e-5);
}

TEST(QuaternionUtil, AngularVelocityRoundTripAndIntegration) {
    const Quaternion q = engine::Euler(0, 30, 0);
    const Vector3 w(0, 1.5f, 0);
    // Both conversions must use the same q, because the derivative depends on the current
    // orientation as well as on the velocity.
    const Vector3 back = QuaternionUtil::DerivToAngVel(q, QuaternionUtil::AngVelToDeriv(q, w));
    EXPECT_NEAR(glm::distance(back, w), 0, 1e-5);
    // Integrating 90 degrees per second about y for one second in small steps turns by about 90 degrees.
    Quaternion r = engine::QuaternionIdentity();
    for (int i = 0; i < 1000; ++i)
        r = QuaternionUtil::IntegrateRotation(r, Vector3(0, engine::Pi / 2, 0), 0.001f);
    EXPECT_NEAR(AngleTo(r, engine::QuaternionIdentity()), 90, 0.5);
    // A zero quaternion has no length to normalise by; it must come back unchanged rather than as
    // NaN.
    const Quaternion zero = QuaternionUtil::IntegrateRotation(Quaternion(0, 0, 0, 0), w, 1);
    EXPECT_EQ(zero, Quaternion(0, 0, 0, 0));
}

class SmoothDampTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Time::Reset();
        // Gives the clock a non-zero delta of 1/60 s for the smoothing to use.
        engine::Time::BeginFrame(1.0f / 60);
    }
    void TearDown() override { engine::Time::Reset(); }
};

TEST_F(SmoothDampTest, EulerGoesTheShortWayAcross360) {
    Vector3 velocity(0);
    // From 350 to 10 the short way is +20 degrees, not -340. The result is not wrapped back below
    // 360, so it can be compared with the start directly.
    const Vector3 next =
        QuaternionUtil::SmoothDampEuler(Vector3(0, 350, 0), Vector3(0, 10, 0), velocity, 0.3f);
    EXPECT_GT(next.y, 350); // upward through 360, not down through 180
    EXPECT_GT(velocity.y, 0);
}

TEST_F(SmoothDampTest, QuaternionSmoothDampConvergesAndSurvivesAPausedFrame) {
    Quaternion rot = engine::QuaternionIdentity(), deriv(0, 0, 0, 0);
    const Quaternion target = engine::Euler(0, 90, 0);
    // 300 calls of 1/60 s make 5 seconds, 25 times the smoothing time. The derivative is carried
    // through all of them.
    for (int i = 0; i < 300; ++i)
        rot = QuaternionUtil::SmoothDamp(rot, target, deriv, 0.2f);
    EXPECT_NEAR(AngleTo(rot, target), 0, 0.5);
    // The scale is set before the new frame begins, so that frame has a delta of zero. Dividing by
    // it would put NaN into the derivative and spoil every later call.
    engine::Time::SetTimeScale(0);
    engine::Time::BeginFrame(1.0f / 60);
    const Quaternion still = QuaternionUtil::SmoothDamp(rot, engine::QuaternionIdentity(), deriv, 0.2f);
    EXPECT_EQ(still, rot);
    EXPECT_FALSE(std::isnan(deriv.x) || std::isnan(deriv.w));
    Vector3 v(0);
    // Still inside the zero-length frame, so this variant meets the same division hazard.
    const Quaternion q = QuaternionUtil::SmoothDampQuaternion(rot, target, v, 0.2f);
    EXPECT_FALSE(std::isnan(q.w));
}

} // namespace
