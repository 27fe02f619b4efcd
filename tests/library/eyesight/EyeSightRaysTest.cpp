// Arc-to-ray fans, flattening and regrouping of the sight-cone batch.
#include <gtest/gtest.h>

#include <vector>

#include "library/eyesight/EyeSightArcToRayCastInfo.h"
#include "library/eyesight/EyeSightParallelRaycasterManager.h"
#include "platform/core/Log.h"
#include "platform/scene/Scene.h"

using namespace TazuLabs::EyeSight;
using engine::Vector3;

namespace {

// The tolerance of 1e-5 is absolute, because the directions come out of float trigonometry and
// rotation. EXPECT is used so one failing component does not hide the others.
void ExpectNear(const Vector3& actual, const Vector3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

class ArcToRaysTest : public ::testing::Test {
protected:
    engine::Scene scene;
    engine::GameObject& cone = scene.CreateObject("Cone");
    EyeSightArcToRayCastInfo& arcToRays = scene.CreateObject("Rays").AddComponent<EyeSightArcToRayCastInfo>();

    // Copies the cone's position and rotation as they are at the call and adds a handle to its
    // transform. A later move of the cone leaves the copies alone and can be seen only through the
    // handle.
    EyeSightArcInfo Arc(float angle, float radius = 5) {
        return EyeSightArcInfo{0,
                               cone.transform().Position(),
                               cone.transform().Rotation(),
                               engine::Handle(cone.transform()),
                               radius,
                               angle};
    }
};

// One fan setting with the rays it must give. Just one of rayCount and fixedStep is used per case,
// picked by useFixedStep. rayCount counts the steps between rays, so 4 gives 5 directions.
struct FanCase {
    const char* name;
    float angle;
    bool useFixedStep;
    int rayCount;
    float fixedStep;
    std::vector<float> expectedAngles; // degrees from forward, toward the right
};

void PrintTo(const FanCase& c, std::ostream* os) {
    *os << c.name;
}

class FanTest : public ArcToRaysTest, public ::testing::WithParamInterface<FanCase> {};

TEST_P(FanTest, RaysSpreadSymmetricallyAroundForward) {
    const FanCase& c = GetParam();
    arcToRays.SetUseFixedStep(c.useFixedStep);
    arcToRays.SetRayCount(c.rayCount);
    arcToRays.SetFixedStep(c.fixedStep);
    const EyesightRayCastInfo fan = arcToRays.Generate(Arc(c.angle, 7));
    // Fatal on a mismatch, since the loop indexes expectedAngles with the fan's own positions.
    ASSERT_EQ(fan.directions.size(), c.expectedAngles.size());
    EXPECT_EQ(fan.radius, 7);
    for (std::size_t i = 0; i < fan.directions.size(); ++i)
        ExpectNear(fan.directions[i], EyeSightArcToRayCastInfo::GetVectorFromAngle(c.expectedAngles[i]),
                   c.name);
}

// Without a fixed step the angle is divided: 45 / 4 = 11.25, starting at -45 / 2 = -22.5. With a
// fixed step of 5, 45 needs exactly 9 steps and 10 rays, so no ray points straight ahead. Angle 0
// needs no step and leaves the single forward ray. At 360 the first and last rays, -180 and 180,
// share a direction and both are kept.
INSTANTIATE_TEST_SUITE_P(
    Fans, FanTest,
    ::testing::Values(FanCase{"angle45_count4", 45, false, 4, 5, {-22.5f, -11.25f, 0, 11.25f, 22.5f}},
                      // ceil(47 / 5) = 10 steps of 5: the fan spans 50 degrees.
                      FanCase{
                          "angle47_fixed5", 47, true, 4, 5, {-25, -20, -15, -10, -5, 0, 5, 10, 15, 20, 25}},
                      FanCase{"angle45_fixed5_exact",
                              45,
                              true,
                              4,
                              5,
                              {-22.5f, -17.5f, -12.5f, -7.5f, -2.5f, 2.5f, 7.5f, 12.5f, 17.5f, 22.5f}},
                      FanCase{"angle0_fixed_one_ray", 0, true, 4, 5, {0}},
                      FanCase{"angle360_count4_full_circle", 360, false, 4, 5, {-180, -90, 0, 90, 180}}),
    [](const auto& info) { return std::string(info.param.name); });

// The four values fit x = sin(angle) and z = cos(angle), with the angle in degrees and y at 0.
TEST(GetVectorFromAngle, YawZeroIsForwardAndPositiveTurnsRight) {
    ExpectNear(EyeSightArcToRayCastInfo::GetVectorFromAngle(0), {0, 0, 1}, "0");
    ExpectNear(EyeSightArcToRayCastInfo::GetVectorFromAngle(90), {1, 0, 0}, "90");
    ExpectNear(EyeSightArcToRayCastInfo::GetVectorFromAngle(-90), {-1, 0, 0}, "-90");
    ExpectNear(EyeSightArcToRayCastInfo::GetVectorFromAngle(180), {0, 0, -1}, "180");
}

TEST_F(ArcToRaysTest, FanFollowsTheTransformsCurrentRotationAndScale) {
    EyeSightArcInfo arc =
        Arc(180); // rays at -90, 0, 90; stored rotation is identity: the transform is read at Generate
    cone.transform().SetRotation(engine::Euler(0, 90, 0));
    cone.transform().SetLocalScale({2, 2, 2});
    arcToRays.SetRayCount(2);
    const EyesightRayCastInfo fan = arcToRays.Generate(arc);
    ASSERT_EQ(fan.directions.size(), 3u);
    // Left is (-1, 0, 0) in the cone's own space. A yaw of 90 turns it to (0, 0, 1), and the scale
    // of 2 stretches it to length 2, so directions are not normalised.
    ExpectNear(fan.directions[0], {0, 0, 2}, "left ray of a cone facing +x");
    ExpectNear(fan.directions[1], {2, 0, 0}, "centre ray, scaled");
    ExpectNear(fan.directions[2], {0, 0, -2}, "right ray");
    ExpectNear(fan.origin, arc.origin, "origin comes from the arc");
}

TEST_F(ArcToRaysTest, GenerateKeepsArcOrderAndReusesItsStorage) {
    engine::GameObject& other = scene.CreateObject("Other");
    other.transform().SetPosition({3, 0, 0});
    const std::vector<EyeSightArcInfo> arcs{
        Arc(45, 5), EyeSightArcInfo{0, {3, 0, 0}, {}, engine::Handle(other.transform()), 9, 90}};
    arcToRays.Generate(arcs);
    ASSERT_EQ(arcToRays.RayCastInfos().size(), 2u);
    EXPECT_EQ(arcToRays.RayCastInfos()[1].radius, 9);
    ExpectNear(arcToRays.RayCastInfos()[1].origin, {3, 0, 0}, "second arc");
    // Remembers the buffer's address. The same arcs need the same number of rays, so the second
    // run can refill this vector without allocating, and the address must stay the same.
    const Vector3* storage = arcToRays.RayCastInfos()[0].directions.data();
    arcToRays.Generate(arcs);
    EXPECT_EQ(arcToRays.RayCastInfos()[0].directions.data(), storage);
}

TEST_F(ArcToRaysTest, InvalidStepSettingsGiveEmptyFansAndOneError) {
    engine::LogCapture log;
    arcToRays.SetRayCount(0);
    EXPECT_TRUE(arcToRays.Generate(Arc(45)).directions.empty());
    EXPECT_TRUE(arcToRays.Generate(Arc(45)).directions.empty());
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
    EXPECT_TRUE(log.HasFragment(engine::LogLevel::Error, "_rayCount must be at least 1"));
    arcToRays.SetRayCount(4);
    EXPECT_EQ(arcToRays.Generate(Arc(45)).directions.size(), 5u);
    // A different bad setting is reported again, which brings the total to two. The ray count is
    // still a valid 4, so the failure comes from the step alone.
    arcToRays.SetUseFixedStep(true);
    arcToRays.SetFixedStep(0);
    EXPECT_TRUE(arcToRays.Generate(Arc(45)).directions.empty());
    EXPECT_TRUE(log.HasFragment(engine::LogLevel::Error, "_fixedStep must be above 0"));
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 2u);
}

TEST_F(ArcToRaysTest, ArcOfADestroyedTransformGetsAnEmptyFan) {
    engine::GameObject& gone = scene.CreateObject("Gone");
    const EyeSightArcInfo arc{0, {}, {}, engine::Handle(gone.transform()), 5, 45};
    scene.Destroy(&gone);
    // Destruction takes effect at the end of the frame, so this step is needed before the arc's
    // handle stops resolving.
    scene.RunEndOfFrame();
    EXPECT_TRUE(arcToRays.Generate(arc).directions.empty());
}

// ---- flattening and regrouping ----

EyesightRayCastInfo FanOf(int rays, Vector3 origin, float radius) {
    // Direction i is (i, 0, 1), left unnormalised, so each ray carries its own index and a
    // misplaced one can be recognised.
    EyesightRayCastInfo info{origin, {}, radius};
    for (int i = 0; i < rays; ++i)
        info.directions.push_back({static_cast<float>(i), 0, 1});
    return info;
}

TEST(RaycasterManager, FlattensConeAfterConeAndRegroupsInOrder) {
    engine::Scene scene;
    auto& manager = scene.CreateObject("Manager").AddComponent<EyeSightParallelRaycasterManager>();
    manager.SetLayerMask(0x81);
    // Unequal sizes, 5 and 7, expose an offset computed from one shared fan size.
    const std::vector<EyesightRayCastInfo> fans{FanOf(5, {1, 0, 0}, 4), FanOf(7, {0, 0, 2}, 6)};

    manager.GetRayCastInfos(fans);
    const auto& flat = manager.FlatRayCastInfos();
    ASSERT_EQ(flat.size(), 12u);
    for (std::size_t k = 0; k < flat.size(); ++k) {
        const bool first = k < 5;
        const std::size_t j = first ? k : k - 5;
        ExpectNear(flat[k].origin, first ? Vector3{1, 0, 0} : Vector3{0, 0, 2}, "origin");
        ExpectNear(flat[k].direction, {static_cast<float>(j), 0, 1}, "direction");
        EXPECT_EQ(flat[k].distance, first ? 4 : 6);
        EXPECT_EQ(flat[k].layerMask, 0x81u);
    }

    // Answer k holds k as its distance and as its point's z, and is a hit when k is even, so each
    // regrouped value tells which flat ray it came from.
    std::vector<RayCastResult> answers(12);
    for (int k = 0; k < 12; ++k)
        answers[k] = {k % 2 == 0, {0, 0, static_cast<float>(k)}, static_cast<float>(k)};
    manager.GetterResults(fans, answers);
    const auto& grouped = manager.EyesightRayCastResults();
    ASSERT_EQ(grouped.size(), 2u);
    ASSERT_EQ(grouped[0].points.size(), 5u);
    ASSERT_EQ(grouped[1].points.size(), 7u);
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(grouped[0].distances[j], j);
    // The second fan starts at flat index 5: its ray 2 must hold answer 7, which is odd and so no
    // hit.
    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(grouped[1].distances[j], 5 + j);
        EXPECT_EQ(grouped[1].points[j].z, 5 + j);
        EXPECT_EQ(grouped[1].hasHit[j], (5 + j) % 2 == 0);
    }
}

TEST(RaycasterManager, WithoutRaycasterEveryRayIsUnansweredAndTheGapIsReported) {
    engine::Scene scene;
    engine::LogCapture log;
    auto& manager = scene.CreateObject("Manager").AddComponent<EyeSightParallelRaycasterManager>();
    const std::vector<EyesightRayCastInfo> fans{FanOf(3, {}, 5)};
    // Both calls lack a raycaster, yet the results still have one entry per fan and one flag per
    // ray. The second call logs no further error.
    manager.Raycast(fans);
    manager.Raycast(fans);
    ASSERT_EQ(manager.EyesightRayCastResults().size(), 1u);
    EXPECT_EQ(manager.EyesightRayCastResults()[0].hasHit, std::vector<bool>(3, false));
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
    EXPECT_TRUE(log.HasFragment(engine::LogLevel::Error, "_parallelRaycaster is not set"));
}

} // namespace
