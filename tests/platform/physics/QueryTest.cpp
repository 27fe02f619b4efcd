// Ray, sphere and overlap queries, closest points, and the batched ray query.
#include <cstring>

#include "PhysicsFixture.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/jobs/JobSystem.h"

namespace engine::test {
namespace {

using QueryTest = PhysicsTest;

TEST_F(QueryTest, RaycastFindsTheNearestColliderOnTheMask) {
    // The front face is at z = 5 - 1/2 = 4.5. The ray below has a direction of length 2 and still
    // expects 4.5, so distances are in world units whatever the length of the direction.
    Box("near", Vector3(0, 0, 5), Vector3(2, 2, 1));
    GameObject& far = Box("far", Vector3(0, 0, 10), Vector3(2, 2, 1));
    far.SetLayer(7);
    RaycastHit hit;
    ASSERT_TRUE(World().Raycast(Vector3(0), Vector3(0, 0, 2), hit));
    EXPECT_EQ(hit.collider->gameObject().Name(), "near");
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-4f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-4f);
    EXPECT_EQ(hit.rigidbody, nullptr);

    // The mask 1 << 7 admits only the far box's layer, so the ray passes through the nearer box.
    ASSERT_TRUE(World().Raycast(Vector3(0), Vector3(0, 0, 1), hit, 100, 1u << 7));
    EXPECT_EQ(hit.collider->gameObject().Name(), "far");
    // The near face at 4.5 lies beyond the reach of 4. The hit still holds "far" from the cast
    // before, so the null check proves that a miss clears it.
    EXPECT_FALSE(World().Raycast(Vector3(0), Vector3(0, 0, 1), hit, 4.0f)); // out of reach
    EXPECT_EQ(hit.collider, nullptr);
    EXPECT_FALSE(World().Raycast(Vector3(0), Vector3(0), hit)); // no direction
}

TEST_F(QueryTest, TriggersAndIgnoreRaycastLayerAreSkippedUnlessAsked) {
    GameObject& zone = Box("zone", Vector3(0, 0, 3), Vector3(2, 2, 1));
    zone.GetComponent<BoxCollider>()->SetIsTrigger(true);
    GameObject& hidden = Box("hidden", Vector3(0, 0, 6), Vector3(2, 2, 1));
    hidden.SetLayer(LayerMask::NameToLayer("Ignore Raycast"));
    Box("wall", Vector3(0, 0, 9), Vector3(2, 2, 1));
    RaycastHit hit;
    // The default arguments skip both the trigger at z = 3 and the layer at z = 6, which leaves
    // the wall although it is the farthest.
    ASSERT_TRUE(World().Raycast(Vector3(0), Vector3(0, 0, 1), hit));
    EXPECT_EQ(hit.collider->gameObject().Name(), "wall");
    ASSERT_TRUE(World().Raycast(Vector3(0), Vector3(0, 0, 1), hit, 100, LayerMask::Everything,
                                QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.collider->gameObject().Name(), "zone");
    // The Everything mask brings back the Ignore Raycast layer but not triggers: those depend on
    // the separate trigger argument, so the zone in front is still passed.
    ASSERT_TRUE(World().Raycast(Vector3(0), Vector3(0, 0, 1), hit, 100, LayerMask::Everything));
    EXPECT_EQ(hit.collider->gameObject().Name(), "hidden");
}

TEST_F(QueryTest, ColliderTurnedIntoATriggerAndBackChangesWhatRaysSee) {
    GameObject& enemy = Ball("enemy", Vector3(0, 0, 5));
    enemy.GetComponent<Rigidbody>()->SetUseGravity(false);
    auto& collider = *enemy.GetComponent<Collider>();
    RaycastHit hit;
    // No step runs between the switches and the rays, so a change of the trigger flag has to reach
    // queries at once, on a body that already exists.
    collider.SetIsTrigger(true);
    EXPECT_FALSE(World().Raycast(Vector3(0), Vector3(0, 0, 1), hit));
    collider.SetIsTrigger(false);
    ASSERT_TRUE(World().Raycast(Vector3(0), Vector3(0, 0, 1), hit));
    EXPECT_EQ(hit.collider, &collider);
}

TEST_F(QueryTest, RaycastHitsTheRightChildColliderOfABody) {
    GameObject& enemy = scene.CreateObject("enemy");
    enemy.transform().SetPosition(Vector3(0, 0, 5));
    enemy.AddComponent<Rigidbody>().SetUseGravity(false);
    GameObject& head = scene.CreateObject("head", &enemy.transform());
    // The head has no Rigidbody of its own, so its sphere belongs to the parent's body. Its centre
    // is at (0, 2, 5), and with radius 0.5 the ray at y = 2 meets it at 4.5.
    head.transform().SetLocalPosition(Vector3(0, 2, 0));
    head.AddComponent<SphereCollider>();
    head.SetLayer(7);
    enemy.AddComponent<BoxCollider>();
    RaycastHit hit;
    ASSERT_TRUE(World().Raycast(Vector3(0, 2, 0), Vector3(0, 0, 1), hit));
    EXPECT_EQ(hit.collider->gameObject().Name(), "head");
    EXPECT_EQ(hit.rigidbody, enemy.GetComponent<Rigidbody>());
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_FALSE(
        World().Raycast(Vector3(0, 2, 0), Vector3(0, 0, 1), hit, 100, ~(1u << 7))); // head's layer off
    // The box answers with layer 7 masked out, so the mask is tested against the layer of each
    // collider's own object and not once for the whole body.
    ASSERT_TRUE(World().Raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), hit, 100, ~(1u << 7)));
    EXPECT_EQ(hit.collider, enemy.GetComponent<BoxCollider>());
}

// One row of the table below: a ray and the exact hit it must give. The normal is not read when
// the distance is negative.
struct ShapeRay {
    const char* name;
    Vector3 origin, direction;
    float distance; // expected hit distance, or -1 for a miss
    Vector3 normal;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failures instead of the raw bytes of the struct.
void PrintTo(const ShapeRay& r, std::ostream* os) {
    *os << r.name;
}

class ShapeRayTest : public PhysicsTest, public ::testing::WithParamInterface<ShapeRay> {};

// One of each primitive, placed and turned: a capsule along y at x = 0 (radius 0.5, height 3), a box
// turned 45 degrees at x = 5, a sphere of radius 1 at x = 10.
TEST_P(ShapeRayTest, ExactHitsOnPrimitives) {
    // The height of 3 includes the caps: with radius 0.5 the cap centres sit at y = 1 and -1 and
    // the tips at 1.5 and -1.5.
    GameObject& capsule = scene.CreateObject("capsule");
    auto& c = capsule.AddComponent<CapsuleCollider>();
    c.SetHeight(3);
    GameObject& box = Box("box", Vector3(5, 0, 0), Vector3(1));
    // Turned by 45 degrees, the unit box points an edge at -z and another at -x, each sqrt(0.5) =
    // 0.707 from its centre.
    box.transform().SetEulerAngles(Vector3(0, 45, 0));
    GameObject& sphere = scene.CreateObject("sphere");
    sphere.transform().SetPosition(Vector3(10, 0, 0));
    sphere.AddComponent<SphereCollider>().SetRadius(1);
    RaycastHit hit;
    const ShapeRay& r = GetParam();
    const bool found = World().Raycast(r.origin, r.direction, hit, 20);
    // A miss leaves the collider null, hence the guard on found before the name is read for the
    // message.
    if (r.distance < 0) {
        EXPECT_FALSE(found) << (found ? hit.collider->gameObject().Name() : "");
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_NEAR(hit.distance, r.distance, 1e-4f);
    EXPECT_NEAR(Distance(hit.normal, r.normal), 0, 1e-4f);
    // The point must lie on the ray at the expected distance, which ties point and distance
    // together.
    EXPECT_NEAR(Distance(hit.point, r.origin + Normalized(r.direction) * r.distance), 0, 1e-4f);
}

// Each curved or slanted case subtracts the depth of the surface from the 5 units to the centre
// plane. For capsuleCapEdge the ray is (0.3, 0.2) off the cap centre, so the depth is sqrt(0.25 -
// 0.09 - 0.04) = sqrt(0.12) = 0.346, the distance 4.654, and the normal is that offset divided by
// the radius 0.5. For turnedBoxFace, 0.2 off the edge, the depth is 0.707 - 0.2 = 0.507 and the
// distance 4.493. capsuleMissAboveCap passes at y = 1.6, over the tip at 1.5.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeRayTest,
    ::testing::Values(ShapeRay{"capsuleSide", {0, 0.5f, -5}, {0, 0, 1}, 4.5f, {0, 0, -1}},
                      ShapeRay{"capsuleTopCap", {0, 6, 0}, {0, -1, 0}, 4.5f, {0, 1, 0}},
                      ShapeRay{"capsuleCapEdge",
                               {0.3f, 1.2f, -5},
                               {0, 0, 1},
                               5 - std::sqrt(0.12f),
                               {0.6f, 0.4f, -std::sqrt(0.12f) / 0.5f}},
                      ShapeRay{"capsuleMissAboveCap", {0, 1.6f, -5}, {0, 0, 1}, -1, {}},
                      ShapeRay{"turnedBoxFace",
                               {5.2f, 0, -5},
                               {0, 0, 1},
                               5 - (std::sqrt(0.5f) - 0.2f),
                               {0.70710678f, 0, -0.70710678f}},
                      ShapeRay{"sphereFront", {10, 0, -5}, {0, 0, 1}, 4, {0, 0, -1}},
                      ShapeRay{"sphereGraze",
                               {10, 0.99f, -5},
                               {0, 0, 1},
                               5 - std::sqrt(1 - 0.99f * 0.99f),
                               {0, 0.99f, -std::sqrt(1 - 0.99f * 0.99f)}},
                      // A ray that starts inside a collider passes out of it and hits the next one.
                      ShapeRay{"fromInsideCapsule",
                               {0, 0, 0.2f},
                               {1, 0, 0},
                               5 - std::sqrt(0.5f) + 0.2f,
                               {-0.70710678f, 0, 0.70710678f}},
                      ShapeRay{"fromInsideSphere",
                               {10, 0, 0.2f},
                               {-1, 0, 0},
                               10 - (5 + std::sqrt(0.5f) - 0.2f),
                               {0.70710678f, 0, 0.70710678f}}));

TEST_F(QueryTest, RaycastNonAllocReturnsHitsNearestFirstUpToTheBuffer) {
    for (int i = 1; i <= 4; ++i)
        Box("box" + std::to_string(i), Vector3(0, 0, 3.0f * i), Vector3(1));
    std::array<RaycastHit, 1> one;
    // Four boxes are in line but the buffer holds one, and it must be the nearest, not whichever
    // the world happens to find first.
    ASSERT_EQ(World().RaycastNonAlloc(Vector3(0), Vector3(0, 0, 1), one), 1);
    EXPECT_EQ(one[0].collider->gameObject().Name(), "box1");
    std::array<RaycastHit, 8> many;
    // The front faces are at 2.5, 5.5, 8.5 and 11.5, so a reach of 10 takes three. The assertion
    // also guards the read of many[2].
    ASSERT_EQ(World().RaycastNonAlloc(Vector3(0), Vector3(0, 0, 1), many, 10), 3);
    EXPECT_EQ(many[2].collider->gameObject().Name(), "box3");
    EXPECT_LT(many[0].distance, many[1].distance);
}

TEST_F(QueryTest, SphereCastSweepsAndSkipsWhatItStartsIn) {
    // The sphere starts overlapping this box, which the cast must ignore instead of reporting a
    // hit at distance 0.
    Box("start", Vector3(0, 0, 0), Vector3(1));
    GameObject& offAxis =
        Box("offAxis", Vector3(0.8f, 0, 6), Vector3(0.5f)); // missed by a ray, not by a sphere
    offAxis.SetLayer(7);
    RaycastHit hit;
    EXPECT_FALSE(World().Raycast(Vector3(0), Vector3(0, 0, 1), hit, 30, 1u << 7));
    // The box's near edge is at x = 0.55, z = 5.75, within the radius of 0.6. They touch once the
    // centre is sqrt(0.36 - 0.3025) = 0.24 short of the edge, at about 5.51.
    ASSERT_TRUE(World().SphereCast(Vector3(0), 0.6f, Vector3(0, 0, 1), hit, 30));
    EXPECT_EQ(hit.collider->gameObject().Name(), "offAxis");
    EXPECT_GT(hit.distance, 4.5f);
    EXPECT_LT(hit.distance, 6);
    // Within a reach of 3 there is only the box it starts in, so nothing is hit.
    EXPECT_FALSE(World().SphereCast(Vector3(0), 0.6f, Vector3(0, 0, 1), hit, 3));
}

TEST_F(QueryTest, OverlapSphereFillsTheBufferAndReturnsTheCount) {
    for (int i = 0; i < 5; ++i)
        Box("box" + std::to_string(i), Vector3(float(i) * 0.5f, 1, 0), Vector3(0.2f));
    Box("far", Vector3(20, 0, 0), Vector3(1));
    std::array<Collider*, 10> buffer{};
    // The sphere spans x from -0.5 to 2.5 and the five boxes stand at x = 0 to 2, so they all
    // overlap it.
    EXPECT_EQ(World().OverlapSphereNonAlloc(Vector3(1, 1, 0), 1.5f, buffer), 5);
    std::array<Collider*, 3> small{};
    // With more overlaps than room, the return value is the number written, not the number found.
    EXPECT_EQ(World().OverlapSphereNonAlloc(Vector3(1, 1, 0), 1.5f, small), 3);
    EXPECT_EQ(World().OverlapSphereNonAlloc(Vector3(1, 1, 0), 1.5f, buffer, 1u << 5), 0);
    EXPECT_EQ(World().OverlapSphereNonAlloc(Vector3(10, 10, 10), 1.5f, buffer), 0);
}

TEST_F(QueryTest, ClosestPointOnEachShape) {
    GameObject& wall = Box("wall", Vector3(0, 1, 5), Vector3(4, 2, 1));
    wall.transform().SetEulerAngles(Vector3(0, 90, 0)); // now 1 wide along x, 4 along z
    const Vector3 p = wall.GetComponent<Collider>()->ClosestPoint(Vector3(3, 1, 5));
    EXPECT_NEAR(p.x, 0.5f, 1e-4f);
    EXPECT_NEAR(p.z, 5, 1e-4f);
    const Vector3 inside(0, 1, 5);
    // A point inside the collider comes back unchanged rather than pushed to the surface, hence
    // the exact comparison.
    EXPECT_EQ(wall.GetComponent<Collider>()->ClosestPoint(inside), inside);

    GameObject& pole = scene.CreateObject("pole");
    auto& capsule = pole.AddComponent<CapsuleCollider>();
    capsule.SetHeight(4);
    // The segment between the cap centres ends at y = 4/2 - 0.5 = 1.5. From there the query point
    // is (3, 3.5) away, a length of 4.61, so q.x is about 0.5 * 3 / 4.61 = 0.325.
    const Vector3 q = capsule.ClosestPoint(Vector3(3, 5, 0));
    EXPECT_NEAR(q.x, 3 * 0.5f / Magnitude(Vector3(3, 3.5f, 0)) * 1, 0.2f);
    // This is the tight check: the point lies on the cap, one radius from its centre.
    EXPECT_NEAR(Distance(q, Vector3(0, 1.5f, 0)), 0.5f, 1e-4f);

    GameObject& ball = scene.CreateObject("ball");
    ball.transform().SetLocalScale(Vector3(2));
    auto& sphere = ball.AddComponent<SphereCollider>();
    EXPECT_NEAR(sphere.ClosestPoint(Vector3(0, 0, 5)).z, 1, 1e-4f); // radius 0.5 scaled by 2

    GameObject& ground = scene.CreateObject("ground");
    auto& mesh = ground.AddComponent<MeshCollider>();
    // Two triangles sharing a diagonal make a 10 by 10 square at y = 0, so a point above it
    // projects straight down.
    mesh.SetMesh({{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}}, {0, 1, 2, 0, 2, 3});
    const Vector3 m = mesh.ClosestPoint(Vector3(1, 3, 2));
    EXPECT_NEAR(Distance(m, Vector3(1, 0, 2)), 0, 1e-4f);
}

TEST_F(QueryTest, StaticMeshCarriesBodiesAndAnswersRays) {
    GameObject& ground = scene.CreateObject("ground");
    ground.AddComponent<MeshCollider>().SetMesh({{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}},
                                                {0, 1, 2, 0, 2, 3});
    GameObject& ball = Ball("ball", Vector3(1, 2, 1));
    // 100 steps are 2 seconds, time for the ball to drop 1.5 units and settle with its centre one
    // radius above the mesh.
    Steps(100);
    EXPECT_NEAR(ball.transform().Position().y, 0.5f, 0.05f);
    RaycastHit hit;
    // Cast at (3, 3), clear of the ball resting near (1, 1).
    ASSERT_TRUE(World().Raycast(Vector3(3, 5, 3), Vector3(0, -1, 0), hit));
    EXPECT_EQ(hit.collider, ground.GetComponent<Collider>());
    EXPECT_NEAR(hit.distance, 5, 1e-4f);
    // Either sign passes, so the test does not depend on which way the triangles are wound.
    EXPECT_NEAR(std::fabs(hit.normal.y), 1, 1e-4f);
}

// Equality without tolerance: memcmp tells apart even 0 and -0 in points and normals, and the
// distance must compare equal.
bool SameBits(const RaycastHit& a, const RaycastHit& b) {
    return a.collider == b.collider && a.rigidbody == b.rigidbody &&
           std::memcmp(&a.point, &b.point, sizeof a.point) == 0 &&
           std::memcmp(&a.normal, &b.normal, sizeof a.normal) == 0 && a.distance == b.distance;
}

TEST_F(QueryTest, BulletBatchOfTenThousandRaysEqualsSerialCasts) {
    GameObject& ground = scene.CreateObject("ground");
    ground.AddComponent<MeshCollider>().SetMesh({{-30, 0, -100}, {-30, 0, 100}, {30, 0, 100}, {30, 0, -100}},
                                                {0, 1, 2, 0, 2, 3});
    // The fixed seed repeats the draws from run to run. Adding or reordering a draw changes
    // everything after it, and with it the hit count checked at the end.
    Random::InitState(7);
    for (int i = 0; i < 40; ++i)
        Box("wall" + std::to_string(i),
            Vector3(Random::Range(-25.0f, 25.0f), 1, Random::Range(-90.0f, 90.0f)),
            Vector3(Random::Range(0.5f, 6.0f), 2, Random::Range(0.5f, 6.0f)))
            .SetLayer(i % 3 == 0 ? 7 : 0);
    for (int i = 0; i < 20; ++i) {
        GameObject& e = scene.CreateObject("enemy" + std::to_string(i));
        e.transform().SetPosition(Vector3(Random::Range(-25.0f, 25.0f), 1, Random::Range(-90.0f, 90.0f)));
        e.AddComponent<CapsuleCollider>();
        e.AddComponent<Rigidbody>();
    }
    GameObject& zone = Box("zone", Vector3(0, 1, 0), Vector3(10, 2, 10));
    zone.GetComponent<Collider>()->SetIsTrigger(true); // batched rays skip triggers
    // The enemies have bodies and move. All stepping ends here, so the batch and the serial casts
    // see the same poses.
    Steps(3);
    World().SetBatchRayTracer(BatchRayTracer::Bullet); // bit for bit; the traced batch: SightRaysTest

    std::vector<RaycastCommand> commands(10000);
    for (RaycastCommand& c : commands) {
        c.origin =
            Vector3(Random::Range(-28.0f, 28.0f), Random::Range(0.2f, 1.8f), Random::Range(-95.0f, 95.0f));
        const float yaw = Random::Range(0.0f, 360.0f) * Deg2Rad;
        // The horizontal part has length 1 and y comes on top, so directions are up to about 1.02
        // long, and both paths must treat that length alike.
        c.direction = Vector3(std::sin(yaw), Random::Range(-0.2f, 0.1f), std::cos(yaw));
        c.distance = Random::Range(1.0f, 30.0f);
        // Some rays leave out layer 7, where every third wall stands, so masks differ within one
        // batch.
        c.layerMask = Random::Range(0, 4) == 0 ? ~(1u << 7) : LayerMask::Everything;
    }
    std::vector<RaycastHit> batched(commands.size());
    World().RaycastBatch(commands, batched, 10);
    int hits = 0;
    // Result i must belong to command i, in whatever order the batch works through them. The
    // assertion stops at the first ray that differs.
    for (std::size_t i = 0; i < commands.size(); ++i) {
        RaycastHit serial;
        World().Raycast(commands[i].origin, commands[i].direction, serial, commands[i].distance,
                        commands[i].layerMask);
        ASSERT_TRUE(SameBits(serial, batched[i])) << "ray " << i;
        hits += serial.collider != nullptr;
    }
    EXPECT_GT(hits, 2000); // the scene is dense enough to exercise every shape
    // At least one ray must miss, so that empty results are compared too.
    EXPECT_LT(hits, 10000);
    // A null collider and a distance of 0 go together: a miss resets both.
    EXPECT_EQ(batched[0].collider == nullptr, batched[0].distance == 0);
}

TEST_F(QueryTest, BatchRefusesAShortResultsBuffer) {
    // Created before the call so that it is listening when the error is logged.
    LogCapture log;
    std::vector<RaycastCommand> commands(20);
    std::vector<RaycastHit> results(10);
    World().RaycastBatch(commands, results);
    EXPECT_TRUE(
        log.HasFragment(LogLevel::Error, "RaycastBatch: the results buffer holds 10 hits for 20 commands"));
}

TEST(LayerMaskTest, EngineLayersAndSettingsAppliedFromContent) {
    // This test has no fixture, so it resets the static settings itself, here and at its end.
    Physics::ResetSettings();
    EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
    EXPECT_EQ(LayerMask::NameToLayer("Nope"), -1);
    EXPECT_EQ(LayerMask::LayerToName(6), ""); // the engine names no game layer
    PhysicsSettings settings;
    settings.layers = {{7, "Crate"}, {9, "Ghost"}, {30, "Floor"}};
    // Pairs are given by name, in either order, and a layer may be paired with itself.
    settings.ignoredPairs = {{"Ghost", "Crate"}, {"Ghost", "Ghost"}};
    std::string error;
    ASSERT_TRUE(settings.Apply(error)) << error;
    EXPECT_EQ(LayerMask::NameToLayer("Crate"), 7);
    // (1 << 7) + (1 << 9) = 128 + 512 = 640.
    EXPECT_EQ(LayerMask::GetMask({"Crate", "Ghost"}), 640u);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(7, 9));
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 9));
    EXPECT_TRUE(Physics::LayersCollide(7, 30));
    // Applying again starts from the engine's defaults: nothing of the previous settings stays.
    settings.layers = {{7, "Crate"}, {32, "Beyond"}, {3, ""}};
    // Three faults at once: index 32, an empty name and an unknown layer in a pair. Layers are
    // checked before pairs, so the message names entry 1, counted from 0.
    settings.ignoredPairs = {{"Crate", "Nope"}};
    EXPECT_FALSE(settings.Apply(error));
    EXPECT_EQ(error, "layers[1]: a layer needs an index from 0 to 31 and a name"); // the first fault
    // Ghost and its ignored pairs are gone although Apply failed, so a failed call does not keep
    // the previous settings.
    EXPECT_EQ(LayerMask::NameToLayer("Ghost"), -1);
    EXPECT_TRUE(Physics::LayersCollide(7, 9));
    // With the layers valid, the check gets as far as the pairs and reports the unknown name.
    settings.layers = {{7, "Crate"}};
    EXPECT_FALSE(settings.Apply(error));
    EXPECT_EQ(error, "ignoredPairs[0]: no layer is named 'Nope'");
    Physics::ResetSettings();
}

} // namespace
} // namespace engine::test
