/*
 * Checks small helpers for float ranges, vectors, transforms and interpolation. The vector setters
 * change their argument and also return it, so later expectations build on earlier calls. The
 * position tests work the same way: one object is moved step by step, and each check depends on
 * the moves before it. The transform tests build their hierarchy in a scene owned by the fixture,
 * which gives each test a new one.
 */
#include <gtest/gtest.h>

#include "library/utilities/FloatRange.h"
#include "library/utilities/QuaternionUtil.h"
#include "library/utilities/TransformExtension.h"
#include "library/utilities/VectorExtensions.h"
#include "platform/scene/Scene.h"

using engine::Vector2;
using engine::Vector3;

namespace {

TEST(FloatRange, InvariantLerpInverseLerpAndEnds) {
    // The maximum may not lie below the minimum; here 2 is raised to 5.
    EXPECT_EQ(FloatRange(5, 2), FloatRange(5, 5));
    const FloatRange single(3);
    EXPECT_EQ(single.Min(), 3);
    EXPECT_EQ(single.Max(), 3);
    // A range of zero width would mean dividing by zero, so any input gives 0.
    EXPECT_EQ(single.InverseLerp(100), 0);
    const FloatRange r(1, 8);
    struct Row {
        float in, inverse;
    };
    // Inputs outside the range are held to 0 and 1. Inside it, (4.5 - 1) / (8 - 1) gives 0.5.
    for (const Row& row : {Row{9, 1}, Row{0, 0}, Row{4.5f, 0.5f}})
        EXPECT_FLOAT_EQ(r.InverseLerp(row.in), row.inverse);
    EXPECT_FLOAT_EQ(r.Lerp(-1), 1);
    EXPECT_FLOAT_EQ(r.Lerp(2), 8);
    EXPECT_FLOAT_EQ(r.Avg(), 4.5f);
    EXPECT_TRUE(r.IsInRange(1));
    EXPECT_TRUE(r.IsInRange(8));
    EXPECT_FALSE(r.IsInRange(8.001f));
    EXPECT_FLOAT_EQ(r.Clamp(-3), 1);
    EXPECT_FLOAT_EQ(r.Clamp(30), 8);
    engine::Random::InitState(1);
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(r.IsInRange(r.RandomValueInRange()));
}

TEST(VectorExtensions, SetAddClampAndProjections) {
    using namespace VectorExtensions;
    Vector3 v(1, 2, 3);
    EXPECT_EQ(GetXZ(v), Vector3(1, 0, 3));
    EXPECT_EQ(GetXY(v), Vector3(1, 2, 0));
    EXPECT_EQ(GetYZ(v), Vector3(0, 2, 3));
    EXPECT_EQ(ToXZ(Vector2(4, 5)), Vector3(4, 0, 5));
    // The vector's z ends up in the y of the two-component result.
    EXPECT_EQ(xzVector2(v), Vector2(1, 3));
    // From here v itself changes and carries over: (1, 0, 3), (7, 0, 8), (7, 9, 8), (7, 10, 10),
    // then (0, 10, 10). Reordering these lines breaks the expectations.
    EXPECT_EQ(SetY(v, 0), Vector3(1, 0, 3));
    EXPECT_EQ(SetXZ(v, 7, 8), Vector3(7, 0, 8));
    // Empty braces leave a component as it is, and so does leaving out the last argument: only y
    // changes.
    EXPECT_EQ(Set(v, {}, 9), Vector3(7, 9, 8));
    EXPECT_EQ(AddYZ(v, 1, 2), Vector3(7, 10, 10));
    EXPECT_EQ(Add(v, -7), Vector3(0, 10, 10));
    Vector3 low(0, -100, 0), high(0, 5, 0);
    // With no lower limit -100 stays, while the upper limit still brings 5 down to 2.
    EXPECT_EQ(ClampY(low, {}, 2.0f).y, -100);
    EXPECT_EQ(ClampY(high, {}, 2.0f).y, 2);
    Vector3 c(-5, 5, 50);
    // Limits come in minimum and maximum pairs per axis: x is raised to -1, y has no limits, and z
    // is lowered to 10.
    EXPECT_EQ(Clamp(c, -1.0f, 1.0f, {}, {}, 0.0f, 10.0f), Vector3(-1, 5, 10));
    Vector2 w(3, 4);
    // AddX makes (13, 4); x then has only a maximum of 5 and y only a minimum of 5.
    EXPECT_EQ(Clamp(AddX(w, 10), {}, 5.0f, 5.0f, {}), Vector2(5, 5));
}

class TransformHelpers : public ::testing::Test {
protected:
    engine::Scene scene;
};

TEST_F(TransformHelpers, ChildrenDepthFirstAndTags) {
    auto& a = scene.CreateObject("A");
    auto& b = scene.CreateObject("B", &a.transform());
    auto& b1 = scene.CreateObject("B1", &b.transform());
    auto& c = scene.CreateObject("C", &a.transform());
    a.SetTag("Enemy");
    b1.SetTag("Enemy");
    c.SetTag("Enemy");
    // Each child is followed by its own descendants before its next sibling, so B1 comes ahead of
    // C. The root is not part of the result.
    const auto all = TransformExtension::GetChildrenRecursively(a.transform());
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], &b.transform());
    EXPECT_EQ(all[1], &b1.transform());
    EXPECT_EQ(all[2], &c.transform());
    EXPECT_EQ(TransformExtension::GetChildren(a.transform()).size(), 2u);
    c.SetActive(false);
    // Unlike the recursive listing, the tag search includes the root. The last argument decides
    // whether inactive objects such as C count.
    EXPECT_EQ(TransformExtension::GetChildrenByTag(a.transform(), "Enemy", false).size(), 2u); // A itself, B1
    EXPECT_EQ(TransformExtension::GetChildrenByTag(a, "Enemy", true).size(), 3u);
    EXPECT_EQ(TransformExtension::GetChildrenByTag(a, "Enemy", true).front(), &a);
    TransformExtension::SetActive(c.transform(), true);
    EXPECT_TRUE(c.ActiveSelf());
}

TEST_F(TransformHelpers, PositionFamiliesAndDistance) {
    namespace P = TazuLabs::Tools::Extensions::TransformPositionExtension;
    auto& parent = scene.CreateObject("parent");
    parent.transform().SetPosition({10, 0, 0});
    auto& go = scene.CreateObject("go", &parent.transform());
    // The parent has no rotation or scale, so world position is local plus (10, 0, 0). Setting
    // local x and y to 1 and 2 therefore gives world (11, 2, 5), and the two additions end at (0,
    // 3, 0).
    P::SetZ(go.transform(), 5);
    EXPECT_EQ(go.transform().Position(), Vector3(10, 0, 5));
    P::SetLocalXY(go.transform(), 1, 2);
    EXPECT_EQ(go.transform().Position(), Vector3(11, 2, 5));
    P::AddLocalY(go.transform(), 1);
    P::AddXZ(go.transform(), -11, -5);
    EXPECT_EQ(go.transform().Position(), Vector3(0, 3, 0));
    // From (0, 3, 0) to (0, 0, 4) is a 3-4-5 triangle. The parent at (10, 0, 0) is 10 away in x
    // and 3 in y.
    EXPECT_FLOAT_EQ(TransformExtension::Distance(go.transform(), Vector3(0, 0, 4)), 5);
    EXPECT_FLOAT_EQ(TransformExtension::Distance(go, parent), std::sqrt(100.0f + 9.0f));
}

TEST(Interpolation, QuadraticLerpClampsAndDampingOscillation) {
    const Vector3 a(0, 0, 0), b(1, 0, 0), c(1, 1, 0), d(0, 1, 0);
    EXPECT_EQ(QuadraticLerp::Lerp(a, b, c, d, 0.5f, 0.5f), Vector3(0.5f, 0.5f, 0));
    // The factors 2 and -1 are held to 1 and 0, which is exactly corner b.
    EXPECT_EQ(QuadraticLerp::Lerp(a, b, c, d, 2, -1), b);
    EXPECT_FLOAT_EQ(DampingOscillation::Calculate(0, 3, 5, 0), 1);
    // With the last two arguments at 0 only the decay is left, exp(-1); the tolerance covers the
    // shortened value of e.
    EXPECT_NEAR(DampingOscillation::Calculate(1, 1, 0, 0), 1 / 2.71828f, 1e-6);
}

} // namespace
