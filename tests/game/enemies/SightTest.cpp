// Enemy sight: the vision controller's seen/lost decisions on the edges of its radius and angle and
// behind walls, and the drawn cone (fan counts, corner placement, rebuild rules, its buffer's limit),
// on real colliders.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EnemyWorld.h"
#include "game/enemies/CollectionPool.h"
#include "game/enemies/EnemyVisionController.h"
#include "game/enemies/EyeSight.h"
#include "game/enemies/FieldOfView.h"
#include "platform/core/Log.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderSystem.h"

using namespace enemy_test;
using engine::Vector3;

namespace {

// An enemy at the origin facing +z (its centre 1 up), with the vision controller and a cone on the
// floor. `fov` adds fields to the cone's FieldOfView.
std::string EnemyWithVision(const std::string& fov = "", const std::string& position = "[0, 1, 0]",
                            float yaw = 0) {
    return R"({"name": "Enemy", "tag": "Enemy", "layer": 7, "position": )" + position +
           R"(, "rotation": [0, )" + std::to_string(yaw) + R"(, 0], "components": [
        {"type": "CapsuleCollider", "radius": 0.4, "height": 2},
        {"type": "EnemyVisionController", "_eyeSightView": "Enemy/Cone", "_visionAngle": 45,
         "_visionRadius": 8}],
      "children": [{"name": "Cone", "position": [0, -0.9, 0], "components": [
        {"type": "MeshFilter"}, {"type": "MeshRenderer"},
        {"type": "FieldOfView", "viewMeshFilter": "Enemy/Cone", "obstacleMask": 1, "meshResolution": 1,
         "edgeResolveIterations": 4, "edgeDstThreshold": 0.5)" +
           fov + R"(},
        {"type": "EyeSight", "_fieldOfView": "Enemy/Cone", "_meshFilter": "Enemy/Cone",
         "_meshRenderer": "Enemy/Cone"}]}]})";
}

// The cone alone on an object at the origin (no vision controller), for the drawing rules.
std::string ConeOnly(const std::string& fov) {
    return R"({"name": "Enemy", "position": [0, 1, 0], "children": [{"name": "Cone", "position": [0, -0.9, 0],
        "components": [{"type": "MeshFilter"}, {"type": "MeshRenderer"},
        {"type": "FieldOfView", "viewMeshFilter": "Enemy/Cone", "obstacleMask": 1, "viewRadius": 8,
         "edgeResolveIterations": 4, "edgeDstThreshold": 0.5)" +
           fov + "}]}]}";
}

struct SightLog {
    int seen = 0, lost = 0;
    Vector3 seenAt{0};
    std::vector<engine::Connection> c;
    explicit SightLog(EnemyVisionController& v) {
        c.push_back(v.PlayerIsSeenEvent.Connect([this](Vector3 p) { ++seen, seenAt = p; }));
        c.push_back(v.PlayerIsLostEvent.Connect([this] { ++lost; }));
    }
};

Vector3 AtYaw(float degrees, float distance) {
    const float a = degrees * engine::Deg2Rad;
    return {std::sin(a) * distance, 1, std::cos(a) * distance};
}

TEST(EnemyVision, SeesThePlayerOnlyInsideItsRadiusAndAngleWithAClearRay) {
    struct Case {
        const char* what;
        Vector3 player;
        bool seen;
    };
    const Case cases[] = {
        {"straight ahead at 8.4: inside the pre-check, the ray reaches the capsule", {0, 1, 8.4f}, true},
        {"straight ahead at 8.6: beyond radius + 0.5", {0, 1, 8.6f}, false},
        {"23.9 degrees off: within the 3 degree margin", AtYaw(23.9f, 5), true},
        {"25.6 degrees off the other side: outside", AtYaw(-25.6f, 5), false},
        {"behind the enemy", {0, 1, -4}, false},
        {"height does not count for the distance", {0, 1.6f, 6}, true},
        {"behind the wall", {6, 1, 6}, false},
    };
    EnemyWorld world(EnemyWithVision() + "," + Wall("Wall", {4, 1, 4}, {1, 2, 1}));
    EnemyVisionController& vision = world.Get<EnemyVisionController>("Enemy");
    world.Step();
    for (const Case& c : cases) {
        world.PlacePlayer({0, 1, -15}); // out of sight between cases
        world.Step();
        ASSERT_FALSE(vision.IsPlayerSeen());
        world.PlacePlayer(c.player);
        world.Step();
        EXPECT_EQ(vision.IsPlayerSeen(), c.seen) << c.what;
    }
}

TEST(EnemyVision, RaisesSeenAndLostOnChangesAndOneLostWhenThePlayerDies) {
    EnemyWorld world(EnemyWithVision());
    EnemyVisionController& vision = world.Get<EnemyVisionController>("Enemy");
    SightLog log(vision);
    world.Step();
    world.PlacePlayer({0, 1, 5});
    world.Step(3);
    EXPECT_EQ(log.seen, 1);
    EXPECT_NEAR(engine::Distance(log.seenAt, Vector3(0, 1, 5)), 0, 1e-4f);
    world.PlacePlayer({0, 1, -5});
    world.Step(3);
    EXPECT_EQ(log.lost, 1);

    world.PlacePlayer({0, 1, 5});
    world.Step();
    ASSERT_EQ(log.seen, 2);
    HealthController& health = *world.ThePlayer().GetHealthController();
    health.TakeDamage(health.Health());
    world.Step(5);
    EXPECT_EQ(log.lost, 2);
    EXPECT_EQ(log.seen, 2); // a dead player is never seen again
}

TEST(EnemyVision, SwitchingOffForgetsTheSightingSilentlyAndHidesTheCone) {
    EnemyWorld world(EnemyWithVision(), {0, 1, 5});
    EnemyVisionController& vision = world.Get<EnemyVisionController>("Enemy");
    engine::GameObject& cone = world.Object("Enemy/Cone");
    SightLog log(vision);
    world.Step(2);
    ASSERT_EQ(log.seen, 1);
    vision.SetActive(false);
    EXPECT_FALSE(vision.IsPlayerSeen());
    EXPECT_FALSE(cone.ActiveSelf());
    world.Step(3);
    EXPECT_EQ(log.lost, 0);
    EXPECT_FALSE(vision.IsPlayerSeen());
    vision.SetActive(true);
    world.Step();
    EXPECT_EQ(log.seen, 2);
    EXPECT_TRUE(cone.ActiveSelf());
}

TEST(EnemyVision, TheConeTakesTheVisionAngleAndRadius) {
    EnemyWorld world(EnemyWithVision());
    world.Step();
    const FieldOfView& fov = world.Get<FieldOfView>("Enemy/Cone");
    EXPECT_FLOAT_EQ(fov.viewAngle, 45);
    EXPECT_FLOAT_EQ(fov.viewRadius, 8);
    EXPECT_FLOAT_EQ(world.Get<EyeSight>("Enemy/Cone").Angle(), 45);
}

// ---------------------------------------------------------------------------------------- the cone

std::shared_ptr<engine::Mesh> ConeMesh(EnemyWorld& world) {
    return world.Get<FieldOfView>("Enemy/Cone").ViewMesh();
}

TEST(FieldOfViewCone, AnOpenFanHasOnePointPerStepPlusTheApex) {
    // 45 degrees at 0.5 rays per degree: 22.5 steps round to 22.
    EnemyWorld world(ConeOnly(R"(, "viewAngle": 45, "meshResolution": 0.5)"));
    world.Step();
    const auto mesh = ConeMesh(world);
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->VertexCount(), 22 + 2);
    EXPECT_EQ(mesh->Triangles().size(), 3u * 22);
    EXPECT_EQ(mesh->Vertices()[0], Vector3(0));
    for (int k = 1; k < mesh->VertexCount(); ++k) // nothing in the way: every point at the radius
        EXPECT_NEAR(engine::Magnitude(mesh->Vertices()[static_cast<std::size_t>(k)]), 8, 1e-3f) << k;
    const std::vector<int>& t = mesh->Triangles();
    EXPECT_EQ((std::vector<int>{t[0], t[1], t[2]}), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ((std::vector<int>{t[63], t[64], t[65]}), (std::vector<int>{0, 22, 23}));
    // Texture coordinates map the radius onto the unit square around (0.5, 0.5).
    EXPECT_EQ(mesh->UVs()[0], engine::Vector2(0.5f));
    EXPECT_NEAR(mesh->UVs()[12].y, 1.0f, 0.01f); // the middle ray points along +z
}

TEST(FieldOfViewCone, StepCountsRoundHalvesToEvenAndStayWithinTheBuffer) {
    struct Case {
        float angle, resolution;
        int steps;
    };
    const Case cases[] = {
        {90, 0.5f, 45}, {5, 0.5f, 2}, {7, 0.5f, 4}, // 2.5 -> 2, 3.5 -> 4
        {1, 0.2f, 1},   {0, 1, 1},                  // a cone of no steps would divide by zero
        {180, 1, 99},   {360, 2, 99},               // 100 view points at most
    };
    FieldOfView fov;
    for (const Case& c : cases) {
        fov.viewAngle = c.angle;
        fov.meshResolution = c.resolution;
        EXPECT_EQ(fov.StepCount(), c.steps) << c.angle << " x " << c.resolution;
    }
}

// Yaw of a world point seen from the cone's apex, degrees.
float YawFrom(Vector3 apex, Vector3 p) {
    return std::atan2(p.x - apex.x, p.z - apex.z) * engine::Rad2Deg;
}

TEST(FieldOfViewCone, EdgePointsLieWithinASixteenthOfAStepOfTheObstacleCorner) {
    // A thin wall 4 ahead (x 0.5..3.5, z 4..4.2) whose far left corner (0.5, 4.2) is its silhouette
    // seen from the apex; its right end lies outside the cone.
    EnemyWorld world(EnemyWithVision() + "," + Wall("Post", {2, 1, 4.1f}, {3, 2, 0.2f}));
    world.Step();
    const auto mesh = ConeMesh(world);
    const Vector3 apex(0, 0.1f, 0);
    const float step = 45.0f / 45; // 45 degrees at one ray per degree
    const float cornerYaw = YawFrom(apex, {0.5f, 0.1f, 4.2f});
    int edgePoints = 0;
    for (int k = 1; k < mesh->VertexCount(); ++k) {
        const Vector3 p = mesh->Vertices()[static_cast<std::size_t>(k)] + apex;
        const float yaw = YawFrom(apex, p);
        const float offStep = std::fabs(yaw + 22.5f - std::round(yaw + 22.5f));
        if (offStep < 1e-3f) continue; // a fan ray
        ++edgePoints;
        EXPECT_LE(std::fabs(yaw - cornerYaw), step / 16 + 1e-3f) << "edge point at yaw " << yaw;
    }
    EXPECT_EQ(edgePoints, 2); // one point on each side of the corner
    EXPECT_EQ(mesh->VertexCount(), 1 + 46 + edgePoints);
    // Past the corner the fan is cut at the wall's face (z = 4): the ray at 9.5 degrees.
    const Vector3 cut = mesh->Vertices()[static_cast<std::size_t>(1 + 32 + edgePoints)];
    EXPECT_NEAR(cut.z, 4.0f, 0.01f);
}

TEST(FieldOfViewCone, RebuildsOnlyWhenMovedOrTurnedAndOnScreen) {
    EnemyWorld world(EnemyWithVision());
    world.Step();
    const auto mesh = ConeMesh(world);
    engine::Transform& enemy = world.Object("Enemy").transform();
    auto version = [&] { return mesh->Version(); };
    std::uint64_t v = version();
    world.Step(5);
    EXPECT_EQ(version(), v) << "standing still";
    enemy.SetPosition(enemy.Position() + Vector3(0.005f, 0, 0));
    world.Step();
    EXPECT_EQ(version(), v) << "moved less than 0.01";
    enemy.SetPosition(enemy.Position() + Vector3(0.02f, 0, 0));
    world.Step();
    EXPECT_NE(version(), v) << "moved";
    v = version();
    enemy.SetRotation(engine::Euler(0, 0.5f, 0));
    world.Step();
    EXPECT_EQ(version(), v) << "turned less than a degree";
    enemy.SetRotation(engine::Euler(0, 3, 0));
    world.Step();
    EXPECT_NE(version(), v) << "turned";
    v = version();
    enemy.SetPosition(Vector3(300, 1, 0)); // far off the camera
    world.Step();
    EXPECT_EQ(version(), v) << "off screen";
    // A headless run that nothing looks at builds no cone; the first gathered frame catches up.
    enemy.SetPosition(Vector3(0, 1, 0));
    engine::RenderSystem::InstallNull(world.Scene()).SetGathering(false);
    world.Step();
    EXPECT_EQ(version(), v) << "frames not gathered";
    engine::RenderSystem::InstallNull(world.Scene());
    world.Step();
    EXPECT_NE(version(), v) << "gathered again";
}

TEST(FieldOfViewCone, AFanWithMoreEdgesThanTheBufferHoldsKeepsEveryRayAndNeverOverflows) {
    // 180 degrees at 1 ray per degree asks for 181 points: it is cut to 99 steps (reported once), and
    // a row of thin posts makes far more edges than the 100 view points leave room for.
    std::string posts;
    for (int i = -12; i <= 12; ++i)
        posts += "," + Wall("Post" + std::to_string(i + 12), {i * 0.5f, 1, 3}, {0.15f, 2, 0.15f});
    engine::LogCapture log;
    EnemyWorld world(ConeOnly(R"(, "viewAngle": 180, "meshResolution": 1)") + posts);
    world.Step();
    engine::Transform& enemy = world.Object("Enemy").transform();
    enemy.SetPosition(enemy.Position() + Vector3(0, 0, 0.05f));
    world.Step();
    const auto mesh = ConeMesh(world);
    ASSERT_EQ(mesh->VertexCount(), 101); // apex + 100 ray points: edge points never crowd out rays
    EXPECT_NEAR(engine::Distance(mesh->Vertices()[1], Vector3(-8, 0, 0)), 0, 1e-3f);
    EXPECT_NEAR(engine::Distance(mesh->Vertices()[100], Vector3(8, 0, 0)), 0, 1e-3f);
    EXPECT_EQ(CountFragment(log, "using 99"), 1);
}

TEST(CollectionPoolRing, HandsOutSlotsInTurnAndWrapsItsIndex) {
    Enemy::CollectionPool<FieldOfView::EdgeInfo> pool(3);
    FieldOfView::EdgeInfo& first = pool.GetNext();
    pool.Reset();
    std::vector<int> slots;
    for (int i = 0; i < 4; ++i) {
        slots.push_back(pool.NextSlot());
        EXPECT_EQ(&pool.GetNext(), &first); // one shared record
    }
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 0}));
    for (int i = 0; i < 100000; ++i)
        pool.GetNext();
    EXPECT_LT(pool.NextSlot(), 3); // bounded however long it runs

    engine::LogCapture log;
    Enemy::CollectionPool<FieldOfView::EdgeInfo> empty(0);
    EXPECT_TRUE(log.HasFragment(engine::LogLevel::Error, "at least one slot"));
    EXPECT_EQ(empty.Count(), 1);
    empty.GetNext().pointA = Vector3(1);
    EXPECT_EQ(empty.GetNext().pointA, Vector3(1));
}

} // namespace
