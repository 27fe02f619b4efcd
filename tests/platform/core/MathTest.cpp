/*
 * Pins down the conventions the math code must keep: a left-handed frame with +z forward and +y
 * up, angles in degrees, and Euler rotation about z, then x, then y. Results are checked by
 * rotating axis vectors or measuring the angle between rotations, since one rotation can have
 * several numeric forms. Curves are checked on keys, between them and outside their range.
 */
#include <gtest/gtest.h>

#include "platform/core/AnimationCurve.h"
#include "platform/core/Math.h"

using namespace engine;

namespace {

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Yaw 90 must turn forward into (1, 0, 0), as sin 90 is 1 and cos 90 is 0.
TEST(MathConventions, YawGivesSinCosDirection) {
    for (float yaw : {0.0f, 30.0f, 90.0f, 180.0f, -45.0f, 270.0f}) {
        const Vector3 d = Euler(0, yaw, 0) * axis::Forward;
        ExpectNear(d, {std::sin(yaw * Deg2Rad), 0, std::cos(yaw * Deg2Rad)});
    }
}

// In a quaternion product the rightmost factor acts first, hence z stands last in the product
// below.
TEST(MathConventions, EulerAppliesZThenXThenY) {
    const Vector3 e(30, 60, 45);
    const Quaternion composed =
        AngleAxis(e.y, axis::Up) * AngleAxis(e.x, axis::Right) * AngleAxis(e.z, axis::Forward);
    const Vector3 v(0.3f, -0.7f, 0.2f);
    ExpectNear(Euler(e) * v, composed * v);
}

TEST(MathConventions, EulerRoundTrips) {
    const Vector3 cases[] = {{0, 0, 0}, {10, 20, 30}, {80, 170, 350}, {300, 45, 10}, {0, 270, 0}};
    for (const Vector3& e : cases) {
        const Quaternion q = Euler(e);
        const Quaternion back = Euler(EulerAngles(q));
        // Compares rotations, not angles, because EulerAngles may return a different triple for
        // the same rotation.
        EXPECT_LT(Angle(q, back), 0.05f) << e.x << "," << e.y << "," << e.z;
    }
    ExpectNear(EulerAngles(Euler(10, 20, 30)), {10, 20, 30}, 1e-3f);
}

// The last case looks straight up with up as the hint, where the two directions are parallel and
// can't define a right axis; forward must still come out correct.
TEST(MathConventions, LookRotationLooksAlongPlusZ) {
    struct Case {
        Vector3 forward, up;
    } cases[] = {{{1, 0, 0}, axis::Up}, {{0, 0, -1}, axis::Up}, {{1, 1, 1}, axis::Up}, {{0, 1, 0}, axis::Up}};
    for (const auto& c : cases) {
        const Quaternion q = LookRotation(c.forward, c.up);
        ExpectNear(q * axis::Forward, Normalized(c.forward));
    }
    // +x is right of forward in a left-handed frame: looking along +x, right is -z.
    ExpectNear(LookRotation({1, 0, 0}) * axis::Right, {0, 0, -1});
    // A zero direction has nothing to look along and yields the identity.
    EXPECT_EQ(LookRotation({0, 0, 0}), QuaternionIdentity());
}

// Yaw 10 and 350 are 20 degrees apart through 0, so the midpoint faces yaw 0, not 180.
TEST(MathConventions, SlerpTakesShortestArc) {
    const Quaternion a = Euler(0, 10, 0), b = Euler(0, 350, 0);
    const Quaternion mid = Slerp(a, b, 0.5f);
    ExpectNear(mid * axis::Forward, axis::Forward);
    // Negating all four parts describes the same rotation, so the midpoint must not change.
    EXPECT_NEAR(Angle(Slerp(a, Quaternion(-b.w, -b.x, -b.y, -b.z), 0.5f), mid), 0.0f, 1e-2f);
    EXPECT_EQ(Slerp(a, b, 2.0f), Slerp(a, b, 1.0f)); // clamped
}

// Vectors too short to have a reliable direction give 0. A length of 1e-5 still counts as zero,
// 2e-5 doesn't.
TEST(MathConventions, AngleAndNormalizeNearZero) {
    EXPECT_EQ(Angle(Vector3(1e-8f, 0, 0), Vector3(0, 1e-8f, 0)), 0.0f);
    EXPECT_NEAR(Angle(Vector3(1, 0, 0), Vector3(0, 1, 0)), 90.0f, 1e-4f);
    EXPECT_EQ(Normalized(Vector3(1e-5f, 0, 0)), Vector3(0));
    ExpectNear(Normalized(Vector3(2e-5f, 0, 0)), {1, 0, 0});
    EXPECT_NEAR(SignedAngle(axis::Forward, axis::Right, axis::Up), 90.0f, 1e-4f);
}

TEST(MathConventions, SmoothDampConvergesWithoutOvershootAndRespectsSpeed) {
    float v = 0, x = 0;
    float previous = 0;
    for (int i = 0; i < 300; ++i) {
        // v is passed by reference and carries the velocity from step to step. 300 steps of 1/60
        // make 5 seconds, ample for a smoothing time of 0.3.
        x = SmoothDamp(x, 10, v, 0.3f, 1e9f, 1 / 60.0f);
        EXPECT_LE(x, 10.0f);
        EXPECT_GE(x, previous);
        previous = x;
    }
    EXPECT_NEAR(x, 10.0f, 1e-3f);
    float v2 = 0;
    const float limited = SmoothDamp(0, 100, v2, 0.1f, 5.0f, 0.1f);
    // A speed limit of 5 over 0.1 seconds allows a move of at most 0.5.
    EXPECT_LE(limited, 5.0f * 0.1f + 1e-4f);
    Vector3 vel(0);
    const Vector3 p = SmoothDamp(Vector3(0), Vector3(0, 0, 10), vel, 0.2f, 1e9f, 10.0f);
    EXPECT_LE(p.z, 10.0f); // a long step gets close to the target, never past it
    EXPECT_GT(p.z, 9.9f);
}

TEST(MathScalars, MoveTowardsAndDeltaAngle) {
    EXPECT_EQ(MoveTowards(0.0f, 1.0f, 0.25f), 0.25f);
    EXPECT_EQ(MoveTowards(0.0f, 1.0f, 5.0f), 1.0f);
    // 10 - 350 is -340, which wraps to the shorter turn of 20.
    EXPECT_EQ(DeltaAngle(350, 10), 20.0f);
    EXPECT_EQ(DeltaAngle(10, 350), -20.0f);
    // The offset (0, 3, 4) has length 5, so a step of 1 covers a fifth of it.
    ExpectNear(MoveTowards(Vector3(0), Vector3(0, 3, 4), 1.0f), {0, 0.6f, 0.8f});
}

TEST(AnimationCurve, HermiteSegmentsAndClamping) {
    const AnimationCurve linear = AnimationCurve::Linear(0, 0, 2, 10);
    EXPECT_NEAR(linear.Evaluate(1), 5.0f, 1e-5f);
    EXPECT_EQ(linear.Evaluate(-3), 0.0f);
    EXPECT_EQ(linear.Evaluate(7), 10.0f);
    const AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
    EXPECT_NEAR(ease.Evaluate(0.5f), 0.5f, 1e-5f);
    EXPECT_LT(ease.Evaluate(0.1f), 0.1f); // flat tangents start slowly
    // Infinite tangents turn the segment into a step that holds the first value, 1, until the next
    // key.
    const AnimationCurve step({{0, 1, 0, INFINITY}, {1, 5, INFINITY, 0}});
    EXPECT_EQ(step.Evaluate(0.5f), 1.0f);
    EXPECT_EQ(AnimationCurve().Evaluate(3), 0.0f);
}

} // namespace
