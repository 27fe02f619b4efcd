// Batched rays traced by the sight-ray scene agree with the Bullet ray test: the same collider on
// every ray and the same distance within 1e-3, over a level with every kind of collider, while bodies
// move, static colliders move, change layer or go away. Also the engine's rules one by one: a ray
// that starts inside a collider does not report it, triggers are skipped, layers are honoured.
#include <cmath>
#include <string>

#include "PhysicsFixture.h"
#include "platform/core/Random.h"
#include "platform/jobs/JobSystem.h"

namespace engine::test {
namespace {

// Builds a random level and random rays for the tests and compares batched answers with single
// ones. Levels and rays come from the shared Random generator, so the number and order of draws
// are part of the test data: one extra draw changes each shape and ray after it.
class SightRaysTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        // A skip in SetUp keeps the test body from running. Without the second tracer the
        // comparison would set Bullet against itself.
        if (World().GetBatchRayTracer() != BatchRayTracer::Embree)
            GTEST_SKIP() << "built without Embree (SR_EMBREE=OFF): Bullet answers batched rays";
    }

    // Creates one rotated collider of random size; any kind other than 0 or 1 gives a capsule. The
    // shapes are tilted by up to 30 degrees, so their faces seldom line up with the axes. The
    // returned reference lets the caller set a layer or scale afterwards.
    GameObject& Shape(const std::string& name, const Vector3& position, int kind, bool body) {
        GameObject& go = scene.CreateObject(name);
        go.transform().SetPosition(position);
        go.transform().SetEulerAngles(
            Vector3(Random::Range(-30.0f, 30.0f), Random::Range(0.0f, 360.0f), Random::Range(-30.0f, 30.0f)));
        if (kind == 0) {
            go.AddComponent<BoxCollider>().SetSize(
                Vector3(Random::Range(0.3f, 3.0f), Random::Range(0.3f, 3.0f), Random::Range(0.3f, 3.0f)));
        } else if (kind == 1) {
            go.AddComponent<SphereCollider>().SetRadius(Random::Range(0.2f, 1.5f));
        } else {
            auto& capsule = go.AddComponent<CapsuleCollider>();
            capsule.SetRadius(Random::Range(0.2f, 0.8f));
            // The smallest height, 1.6, is twice the largest radius, 0.8, so a capsule is not made
            // shorter than it is wide.
            capsule.SetHeight(Random::Range(1.6f, 4.0f));
            capsule.SetDirection(Random::Range(0, 3));
        }
        if (body) {
            auto& rb = go.AddComponent<Rigidbody>();
            // Without gravity, and with no vertical speed, the bodies drift sideways and stay at
            // the heights where the rays run.
            rb.SetUseGravity(false);
            rb.SetVelocity(Vector3(Random::Range(-3.0f, 3.0f), 0, Random::Range(-3.0f, 3.0f)));
            rb.SetAngularVelocity(Vector3(0, Random::Range(-2.0f, 2.0f), 0));
        }
        return go;
    }

    // A 40 x 80 level: a tilted ground mesh, rotated static boxes, spheres and capsules on three
    // layers (one scaled), moving bodies of every shape (one of two colliders, one on the enemy layer),
    // a trigger zone and a trigger on a body.
    void BuildLevel() {
        // A fixed seed makes the level repeatable, and also the rays that a test draws after it.
        Random::InitState(21);
        GameObject& ground = scene.CreateObject("ground");
        ground.transform().SetEulerAngles(Vector3(2, 0, 1));
        std::vector<Vector3> vertices;
        std::vector<int> triangles;
        // The ground has 21 rows of 11 vertices, 4 apart, covering x from -20 to 20 and z from -40
        // to 40. The random heights keep the quads from being flat.
        for (int z = 0; z <= 20; ++z)
            for (int x = 0; x <= 10; ++x)
                vertices.emplace_back(-20.0f + 4.0f * x, Random::Range(-0.3f, 0.3f), -40.0f + 4.0f * z);
        for (int z = 0; z < 20; ++z)
            for (int x = 0; x < 10; ++x) {
                // Corner indices of one quad, with 11 vertices to a row. For z = 1 and x = 2 they
                // are a = 13, b = 14, c = 24 and d = 25. Both triangles, a-c-d and a-d-b, wind the
                // same way, so their normals point up alike.
                const int a = z * 11 + x, b = a + 1, c = a + 11, d = c + 1;
                triangles.insert(triangles.end(), {a, c, d, a, d, b});
            }
        ground.AddComponent<MeshCollider>().SetMesh(vertices, triangles);
        for (int i = 0; i < 90; ++i) {
            GameObject& go = Shape("static" + std::to_string(i), RandomPoint(), i % 3, false);
            // The test for 5 comes first, so 0, 35 and 70 get layer 7 and not 12. That puts 18
            // shapes on layer 7, 10 on layer 12 and 62 on layer 0, which gives each mask in
            // RandomRays something to find.
            go.SetLayer(i % 5 == 0 ? 7 : (i % 7 == 0 ? 12 : 0));
            // Number 4 is a sphere (4 % 3 = 1), so this covers an uneven scale on a round
            // collider.
            if (i == 4) go.transform().SetLocalScale(Vector3(1.5f, 0.5f, 2));
        }
        for (int i = 0; i < 30; ++i)
            Shape("body" + std::to_string(i), RandomPoint(), i % 3, true).SetLayer(i % 4 == 0 ? 7 : 0);
        GameObject& pair = Shape("pair", RandomPoint(), 2, true);
        // The arm has no Rigidbody of its own. It hangs under the moving pair, so the rigidbody
        // comparison covers a collider on a child object.
        GameObject& arm = scene.CreateObject("arm", &pair.transform());
        arm.transform().SetLocalPosition(Vector3(1.2f, 0, 0));
        arm.AddComponent<BoxCollider>().SetSize(Vector3(1, 0.3f, 0.3f));
        GameObject& zone = Box("zone", Vector3(0, 1, 0), Vector3(12, 3, 12));
        zone.GetComponent<Collider>()->SetIsTrigger(true);
        // Needs the body loop above to have run, as body1 is looked up by name.
        GameObject& sensor = scene.CreateObject("sensor", &scene.Find("body1")->transform());
        sensor.AddComponent<SphereCollider>().SetRadius(2);
        sensor.GetComponent<Collider>()->SetIsTrigger(true);
        Steps(3);
    }

    // Serves both as shape position and ray origin, 2 units inside the ground's edge. The heights
    // from -0.5 to 2.5 let some rays start inside a shape or below the ground.
    static Vector3 RandomPoint() {
        return Vector3(Random::Range(-18.0f, 18.0f), Random::Range(-0.5f, 2.5f),
                       Random::Range(-38.0f, 38.0f));
    }

    // The count must be at least 4, because the first four rays are overwritten with special cases
    // at the end.
    static std::vector<RaycastCommand> RandomRays(int count) {
        std::vector<RaycastCommand> rays(static_cast<std::size_t>(count));
        const std::uint32_t masks[] = {LayerMask::Everything, LayerMask::DefaultRaycastLayers, ~(1u << 7),
                                       (1u << 7) | (1u << 12), 1u};
        for (RaycastCommand& c : rays) {
            c.origin = RandomPoint();
            // The direction is left unnormalised, so both tracers have to treat its length alike.
            c.direction =
                Vector3(Random::Range(-1.0f, 1.0f), Random::Range(-0.4f, 0.4f), Random::Range(-1.0f, 1.0f));
            c.distance = Random::Range(0.5f, 30.0f);
            // There are five masks, so this relies on the integer Range leaving out its upper
            // bound.
            c.layerMask = masks[Random::Range(0, 5)];
        }
        // Rays that can hit nothing, and an unbounded one.
        rays[0].direction = Vector3(0);
        rays[1].distance = 0;
        rays[2].distance = INFINITY;
        rays[3].distance = NAN;
        return rays;
    }

    // Every batched answer against Bullet's single ray; returns the number of hits.
    int ExpectAgreement(const std::vector<RaycastCommand>& rays, const char* phase) {
        std::vector<RaycastHit> traced(rays.size());
        World().RaycastBatch(rays, traced, 10);
        int hits = 0;
        for (std::size_t i = 0; i < rays.size(); ++i) {
            const RaycastCommand& c = rays[i];
            RaycastHit bullet;
            // The single ray gets exactly the arguments of the batched one, including zero,
            // infinite and NaN values.
            World().Raycast(c.origin, c.direction, bullet, c.distance, c.layerMask);
            const RaycastHit& t = traced[i];
            auto name = [](const RaycastHit& h) {
                return h.collider ? h.collider->gameObject().Name() : "-";
            };
            EXPECT_EQ(t.collider, bullet.collider)
                << phase << ", ray " << i << ": traced " << name(t) << ", Bullet " << name(bullet);
            // With different colliders the other fields describe different surfaces, so comparing
            // them would only add noise. Such a ray is also left out of the hit count.
            if (t.collider != bullet.collider) continue;
            EXPECT_EQ(t.rigidbody, bullet.rigidbody) << phase << ", ray " << i;
            // Distance and point are compared for misses too, so both paths must fill in a miss
            // the same way.
            EXPECT_NEAR(t.distance, bullet.distance, 1e-3f) << phase << ", ray " << i;
            EXPECT_LT(Distance(t.point, bullet.point), 1e-3f) << phase << ", ray " << i;
            // A miss has no surface, so its normal is not compared. A dot product of 0.99 allows
            // about 8 degrees between the two normals.
            if (bullet.collider) {
                EXPECT_GT(Dot(t.normal, bullet.normal), 0.99f) << phase << ", ray " << i;
            }
            hits += bullet.collider != nullptr;
        }
        return hits;
    }
};

// The same 6000 rays are cast in each phase, so a collider left at its old place, layer or state
// shows up as a disagreement with Bullet.
TEST_F(SightRaysTest, ThousandsOfRandomRaysAgreeWithBulletWhileTheLevelChanges) {
    BuildLevel();
    const std::vector<RaycastCommand> rays = RandomRays(6000);
    const int hits = ExpectAgreement(rays, "level loaded");
    // Guards the test itself: with nearly no hits, or nearly all, agreement would prove little.
    // The bounds are 25 and about 83 percent of the rays.
    EXPECT_GT(hits, 1500);
    EXPECT_LT(hits, 5000);

    Steps(25); // bodies moved and turned
    ExpectAgreement(rays, "bodies moved");

    scene.Find("static3")->transform().SetPosition(Vector3(0, 1, 0)); // a static box moves
    // Numbers 3, 6 and 9 are all static boxes on layer 0, so a move, a layer change and a
    // disabling are each tried on the same kind of object.
    scene.Find("static6")->SetLayer(7);
    scene.Find("static9")->GetComponent<Collider>()->SetEnabled(false);
    scene.Find("body2")->GetComponent<Rigidbody>()->SetIsKinematic(true);
    // No step runs in this phase, so the moved box has to reach the physics world through this
    // call.
    World().SyncTransforms();
    ExpectAgreement(rays, "statics changed");

    // Moving the same box a second time catches an update that works only for the first change.
    // This time the steps carry the move, without an explicit sync.
    scene.Find("static3")->transform().SetPosition(Vector3(2, 1, 5)); // and again
    Steps(5);
    ExpectAgreement(rays, "moved again");
}

// The 35 boxes are met by 5 origins x 25 angles x 2 fans = 250 rays, of which more than 100 must
// hit.
TEST_F(SightRaysTest, RaysGrazingTheCornersOfADesignedGridAgree) {
    // Unit boxes at whole-number places and fans at round angles from whole-number points: many rays
    // pass exactly through box corners and along faces, where two tracers part ways unless they use
    // the same arithmetic.
    for (int x = -6; x <= 6; x += 2)
        for (int z = 2; z <= 14; z += 3)
            Box("crate", Vector3(static_cast<float>(x), 0, static_cast<float>(z)), Vector3(1));
    Steps(1);
    std::vector<RaycastCommand> rays;
    for (int ox = -2; ox <= 2; ++ox)
        for (int a = -60; a <= 60; a += 5) {
            const float yaw = static_cast<float>(a) * Deg2Rad;
            rays.push_back({Vector3(static_cast<float>(ox), 0, 0), Vector3(std::sin(yaw), 0, std::cos(yaw)),
                            20, LayerMask::Everything});
            // This fan lies at y = 0.5, exactly in the plane of the boxes' top faces. At angle 0
            // it also runs along their sides: from x = 0.5 it follows the edge of the box centred
            // at x = 0.
            rays.push_back({Vector3(static_cast<float>(ox) + 0.5f, 0.5f, 0),
                            Vector3(std::sin(yaw), 0, std::cos(yaw)), 20, LayerMask::Everything});
        }
    EXPECT_GT(ExpectAgreement(rays, "grid"), 100);
}

TEST_F(SightRaysTest, BulletTracerGivesTheSingleRaysExactAnswers) {
    BuildLevel();
    World().SetBatchRayTracer(BatchRayTracer::Bullet);
    EXPECT_EQ(World().GetBatchRayTracer(), BatchRayTracer::Bullet);
    const std::vector<RaycastCommand> rays = RandomRays(2000);
    std::vector<RaycastHit> batched(rays.size());
    World().RaycastBatch(rays, batched, 10);
    for (std::size_t i = 0; i < rays.size(); ++i) {
        RaycastHit single;
        World().Raycast(rays[i].origin, rays[i].direction, single, rays[i].distance, rays[i].layerMask);
        // Exact equality is meant here, unlike the 1e-3 allowed between two tracers, since Bullet
        // answers both calls. The first difference ends the test.
        ASSERT_EQ(single.collider, batched[i].collider) << "ray " << i;
        ASSERT_EQ(single.distance, batched[i].distance) << "ray " << i;
    }
}

struct InsideCase {
    const char* name;
    int kind; // 0 box, 1 sphere, 2 capsule
    bool body;
};
// GoogleTest finds this by its name and signature and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const InsideCase& c, std::ostream* os) {
    *os << c.name;
}

class RayFromInsideTest : public SightRaysTest, public ::testing::WithParamInterface<InsideCase> {};

// The shell stands at the origin and the wall's faces are at z = 5.5 and 6.5. A ray from z = 0
// therefore reaches the wall after 5.5, and the one coming back from z = 9 after 2.5.
TEST_P(RayFromInsideTest, RayStartingInsideAColliderSeesTheWallBehindIt) {
    const InsideCase& c = GetParam();
    GameObject& go = scene.CreateObject("shell");
    if (c.kind == 0) go.AddComponent<BoxCollider>().SetSize(Vector3(2));
    if (c.kind == 1) go.AddComponent<SphereCollider>().SetRadius(1);
    if (c.kind == 2) go.AddComponent<CapsuleCollider>().SetHeight(3);
    if (c.body) go.AddComponent<Rigidbody>().SetUseGravity(false);
    GameObject& wall = Box("wall", Vector3(0, 0, 6), Vector3(4, 4, 1));
    Steps(1);
    const std::vector<RaycastCommand> rays = {
        {Vector3(0, 0.2f, 0), Vector3(0, 0, 1), 20, LayerMask::Everything},   // from inside
        {Vector3(0, 0.2f, -4), Vector3(0, 0, 1), 20, LayerMask::Everything},  // from outside
        {Vector3(0, 0.2f, -4), Vector3(0, 0, 1), 20, ~(1u << 7)},             // shell on a skipped layer
        {Vector3(0, 0.2f, 9), Vector3(0, 0, -1), 20, LayerMask::Everything}}; // from behind the wall
    go.SetLayer(0);
    std::vector<RaycastHit> hits(rays.size());
    World().RaycastBatch(rays, hits);
    EXPECT_EQ(hits[0].collider, wall.GetComponent<Collider>());
    EXPECT_NEAR(hits[0].distance, 5.5f, 1e-4f);
    EXPECT_EQ(hits[1].collider, go.GetComponent<Collider>());
    EXPECT_EQ(hits[1].rigidbody, go.GetComponent<Rigidbody>());
    // On the unit sphere at y = 0.2 the normal's z is -sqrt(1 - 0.04), about -0.98, so a bound
    // nearer to -1 would fail.
    EXPECT_LT(hits[1].normal.z, -0.95f); // a little off the centre: y = 0.2
    EXPECT_EQ(hits[3].collider, wall.GetComponent<Collider>());
    EXPECT_NEAR(hits[3].distance, 2.5f, 1e-4f);
    EXPECT_NEAR(hits[3].normal.z, 1, 1e-4f);

    go.SetLayer(7); // layers are read at every batch
    World().RaycastBatch(rays, hits);
    // Ray 2 leaves out layer 7 and now passes through the shell to the wall. Ray 1 accepts every
    // layer, so it shows the shell is still there.
    EXPECT_EQ(hits[2].collider, wall.GetComponent<Collider>());
    EXPECT_EQ(hits[1].collider, go.GetComponent<Collider>());
}

INSTANTIATE_TEST_SUITE_P(Shapes, RayFromInsideTest,
                         ::testing::Values(InsideCase{"StaticBox", 0, false},
                                           InsideCase{"StaticSphere", 1, false},
                                           InsideCase{"StaticCapsule", 2, false},
                                           InsideCase{"BodyBox", 0, true}, InsideCase{"BodySphere", 1, true},
                                           InsideCase{"BodyCapsule", 2, true}));

// The ray points down from y = 5 and its mask leaves out layer 7. Moving objects to that layer one
// by one makes the answer go from crate to ground to nothing, and moving the ground back makes it
// hit again. No step or sync is called in between.
TEST_F(SightRaysTest, LayerChangesAreSeenAtTheNextBatchWithoutAStep) {
    GameObject& ground = scene.CreateObject("ground");
    ground.AddComponent<MeshCollider>().SetMesh({{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}},
                                                {0, 1, 2, 0, 2, 3});
    GameObject& crate = Box("crate", Vector3(0, 2, 0), Vector3(1));
    const std::vector<RaycastCommand> rays = {{Vector3(0, 5, 0), Vector3(0, -1, 0), 10, ~(1u << 7)}};
    std::vector<RaycastHit> hits(1);
    World().RaycastBatch(rays, hits);
    EXPECT_EQ(hits[0].collider, crate.GetComponent<Collider>());
    crate.SetLayer(7);
    World().RaycastBatch(rays, hits);
    EXPECT_EQ(hits[0].collider, ground.GetComponent<Collider>());
    ground.SetLayer(7);
    World().RaycastBatch(rays, hits);
    EXPECT_EQ(hits[0].collider, nullptr);
    ground.SetLayer(0);
    World().RaycastBatch(rays, hits);
    EXPECT_EQ(hits[0].collider, ground.GetComponent<Collider>());
}

TEST_F(SightRaysTest, TriggersAreSkippedAndAPreparedQueryCastsFromJobThreads) {
    GameObject& zone = Box("zone", Vector3(0, 0, 3), Vector3(2, 2, 1));
    zone.GetComponent<Collider>()->SetIsTrigger(true);
    GameObject& wall = Box("wall", Vector3(0, 0, 8), Vector3(2, 2, 1));
    // Prepared after the scene is complete, then shared by the jobs through its const Cast.
    const RaycastBatchQuery query = World().PrepareRaycastBatch();
    std::vector<RaycastCommand> rays(500,
                                     RaycastCommand{Vector3(0), Vector3(0, 0, 1), 20, LayerMask::Everything});
    std::vector<RaycastHit> hits(rays.size());
    // Each job writes only its own slice of hits, from b up to but not including e, so the jobs
    // need no lock.
    ParallelForBatches(0, rays.size(), 10, [&](std::size_t b, std::size_t e) {
        query.Cast(std::span(rays).subspan(b, e - b), std::span(hits).subspan(b, e - b));
    });
    for (const RaycastHit& h : hits)
        ASSERT_EQ(h.collider, wall.GetComponent<Collider>());
    // A query that was not prepared must still overwrite the results: hits[0] held the wall from
    // the cast before.
    RaycastBatchQuery none;
    none.Cast(rays, hits);
    EXPECT_EQ(hits[0].collider, nullptr);
}

} // namespace
} // namespace engine::test
