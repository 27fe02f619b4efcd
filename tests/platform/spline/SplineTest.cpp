/*
 * Checks a curve through given points, first as a plain path and then as a component on a scene
 * object. Parameters run from 0 to 1 by distance along the curve, and the closest-point queries go
 * the other way, from a position back to the curve. Results are compared by distance with a
 * tolerance, looser where the answer falls between the given points.
 */
#include <gtest/gtest.h>

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/spline/Spline.h"

using engine::SplinePath;
using engine::Vector3;

namespace {

float Gap(const Vector3& a, const Vector3& b) {
    return glm::distance(a, b);
}

TEST(Spline, ParameterIsArcLengthNotPointIndex) {
    // Unevenly spaced points on a line: the middle parameter is the middle of the length.
    const SplinePath path({{0, 0, 0}, {0, 0, 1}, {0, 0, 10}});
    EXPECT_NEAR(path.Length(), 10, 1e-2);
    EXPECT_LT(Gap(path.PointAt(0), {0, 0, 0}), 1e-5);
    EXPECT_LT(Gap(path.PointAt(1), {0, 0, 10}), 1e-4);
    // Spacing by point index would give the second point, z = 1, here.
    EXPECT_LT(Gap(path.PointAt(0.5f), {0, 0, 5}), 0.05);
    EXPECT_LT(Gap(path.PointAt(-3), {0, 0, 0}), 1e-5); // clamped
}

TEST(Spline, CurvePassesThroughItsPointsAndFindsClosestPoints) {
    const SplinePath path({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}});
    // Starts below the parameter range so that the first point, at about 0, passes the strict
    // comparison.
    float last = -1;
    for (const Vector3& p : path.Points()) {
        const float t = path.ClosestParameter(p);
        EXPECT_LT(Gap(path.PointAt(t), p), 0.05) << p.x << "," << p.z;
        EXPECT_GT(t, last); // points come in order along the curve
        last = t;
    }
    // A point off the curve: the answer is at least as close as every sampled curve point.
    const Vector3 q(12, 3, 5);
    const float best = Gap(path.ClosestPoint(q), q);
    // Checks 201 evenly spaced samples, with a small margin because the closest point is itself
    // approximate.
    for (int i = 0; i <= 200; ++i)
        EXPECT_LE(best, Gap(path.PointAt(i / 200.0f), q) + 1e-3);
    EXPECT_NEAR(glm::length(path.TangentAt(0)), 1, 1e-4);
}

TEST(Spline, DegenerateInputs) {
    EXPECT_EQ(SplinePath().PointAt(0.5f), Vector3(0));
    EXPECT_EQ(SplinePath().ClosestParameter({1, 2, 3}), 0);
    const SplinePath one({{1, 2, 3}});
    EXPECT_EQ(one.PointAt(0.7f), Vector3(1, 2, 3));
    EXPECT_EQ(one.Length(), 0);
    const SplinePath loop({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, true);
    EXPECT_LT(Gap(loop.PointAt(1), loop.PointAt(0)), 1e-3); // closed: ends meet
}

TEST(Spline, ComponentWorksInWorldSpace) {
    engine::Scene scene;
    auto& go = scene.CreateObject("flight");
    go.transform().SetPosition({100, 0, 0});
    auto& spline = go.AddComponent<engine::Spline>();
    // Points are local to the object. With the object at x = 100, the local midpoint (0, 0, 10) is
    // reported as (100, 0, 10).
    spline.SetPoints({{0, 0, 0}, {0, 0, 20}});
    EXPECT_LT(Gap(spline.GetPoint(0.5f), {100, 0, 10}), 1e-3);
    EXPECT_LT(Gap(spline.GetClosestPoint({90, 5, 7}), {100, 0, 7}), 1e-2);
    engine::RegisterSplineComponents();
    EXPECT_NE(engine::ComponentRegistry::Find("Spline"), nullptr);
}

} // namespace
