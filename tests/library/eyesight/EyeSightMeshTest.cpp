// Fan mesh layout of the mesh job and the cone register of EyeSightMeshGenerator.
#include <gtest/gtest.h>

#include <vector>

#include "library/eyesight/EyeSightMeshGenerator.h"
#include "library/eyesight/UpdateMeshInfoJob.h"
#include "library/eyesight/VertexAndTriangleCalculator.h"
#include "platform/core/Log.h"
#include "platform/jobs/JobSystem.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Scene.h"

using namespace TazuLabs::EyeSight;
using engine::Vector3;

namespace {

// The tolerance is ten times tighter than in the frame tests, since the inputs are set directly
// and no ray is traced.
void ExpectNear(const Vector3& actual, const Vector3& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// A job over cones of the given ray counts, every ray missing, directions (j, 0, 1), radius 1,
// identity matrices; buffers sized and zero-filled the way the generator does it.
UpdateMeshInfoJob JobFor(const std::vector<int>& rayCounts) {
    UpdateMeshInfoJob job;
    // Running totals over the cones handled so far. For counts 5 and 11 the starts are 0 and 5,
    // and the totals end at 16 rays and 20 vertices.
    int rays = 0, vertices = 0;
    for (int c : rayCounts) {
        job.countInBatch.push_back(c);
        // Stored before the total grows, so it is the index of this cone's first ray in the shared
        // per-ray arrays.
        job.batchStartingIndices.push_back(rays);
        job.radius.push_back(1);
        job.worldToLocalMatrices.push_back(engine::Matrix4x4(1.0f));
        for (int j = 0; j < c; ++j)
            job.directions.push_back({static_cast<float>(j), 0, 1});
        rays += c;
        // A cone takes two vertices more than it has rays: the apex and the closing repeat of ray
        // 0's end.
        vertices += VertexAndTriangleCalculator::GetVertexCount(c);
    }
    // Zero means a miss, so the zero points below are not read as hit positions unless a test sets
    // its own flags.
    job.hasHits.assign(rays, 0);
    job.points.assign(rays, Vector3(0));
    job.allVertices.assign(vertices, Vector3(0));
    job.allUvs.assign(vertices, engine::Vector2(0));
    // Each ray yields one triangle, hence three indices per ray, with nothing extra for the apex
    // or the closing vertex.
    job.allTriangles.assign(3 * rays, 0);
    return job;
}

TEST(UpdateMeshInfoJob, OneConeOfFiveRaysIsAClosedFan) {
    UpdateMeshInfoJob job = JobFor({5});
    // The job is called directly, one index per cone, without the job system, so a failure here
    // comes from the layout arithmetic and not from scheduling.
    job.Execute(0);
    ASSERT_EQ(job.allVertices.size(), 7u);
    ExpectNear(job.allVertices[0], {0, 0, 0}, "apex");
    for (int d = 0; d < 5; ++d)
        ExpectNear(job.allVertices[d + 1], {static_cast<float>(d), 0, 1}, "ray end");
    ExpectNear(job.allVertices[6], job.allVertices[1], "ray 0's end repeated");
    EXPECT_EQ(job.allTriangles, (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 6}));
    for (const auto& uv : job.allUvs)
        EXPECT_EQ(uv, engine::Vector2(0));
}

TEST(UpdateMeshInfoJob, SecondConeStartsAfterTheFirstWithLocalIndices) {
    UpdateMeshInfoJob job = JobFor({5, 11});
    job.Execute(1); // any order: each index writes only its own ranges
    job.Execute(0);
    ASSERT_EQ(job.allVertices.size(), 7u + 13u);
    ASSERT_EQ(job.allTriangles.size(), 15u + 33u);
    // The start follows from the ray start plus two extra vertices for each earlier cone: 5 + 2 *
    // 1 = 7. The second cone then fills vertices 7 to 19.
    ExpectNear(job.allVertices[7], {0, 0, 0}, "second apex at 7");
    ExpectNear(job.allVertices[8], {0, 0, 1}, "second cone's ray 0");
    ExpectNear(job.allVertices[18], {10, 0, 1}, "second cone's last ray");
    ExpectNear(job.allVertices[19], {0, 0, 1}, "second cone's ray 0 again");
    // The second cone's indices begin at 3 * 5 = 15 in the shared buffer, yet their values restart
    // at 0, because each cone's slice is copied into a mesh of its own. Adding the vertex offset 7
    // would point outside that mesh.
    EXPECT_EQ(std::vector<int>(job.allTriangles.begin() + 15, job.allTriangles.begin() + 18),
              (std::vector<int>{0, 1, 2}));
    // Eleven rays end at local vertex 11 and the closing vertex is 12.
    EXPECT_EQ(std::vector<int>(job.allTriangles.end() - 3, job.allTriangles.end()),
              (std::vector<int>{0, 11, 12}));
    // The first cone's last triangle is checked as well, since it borders the second cone's range
    // and would be the first to be overwritten by a wrong start.
    EXPECT_EQ(std::vector<int>(job.allTriangles.begin() + 12, job.allTriangles.begin() + 15),
              (std::vector<int>{0, 5, 6}));
}

TEST(UpdateMeshInfoJob, HitsLandAtTheLocalHitPointMissesAtTheRadius) {
    UpdateMeshInfoJob job = JobFor({2});
    // Cone at (10, 0, 0) facing +x (yaw 90): world +x is local +z.
    const engine::Matrix4x4 localToWorld = engine::TRS({10, 0, 0}, engine::Euler(0, 90, 0), {1, 1, 1});
    // The job takes world-to-local matrices, so the cone's placement has to be inverted.
    job.worldToLocalMatrices[0] = glm::inverse(localToWorld);
    job.radius[0] = 5;
    // World directions: the first runs along the cone's facing, the second to its side.
    job.directions = {{1, 0, 0}, {0, 0, 1}};
    job.hasHits = {1, 0};
    job.points = {{13, 0, 0}, {99, 99, 99}}; // a miss's point is not used
    job.Execute(0);
    // A hit is transformed as a point: (13, 0, 0) minus the cone's position leaves 3 units along
    // world +x, which is local +z.
    ExpectNear(job.allVertices[1], {0, 0, 3}, "hit 3 units ahead");
    // A miss is transformed as a direction and scaled by the radius 5. The cone's position at x =
    // 10 must not enter, or the end would be shifted.
    ExpectNear(job.allVertices[2], {-5, 0, 0}, "miss: world +z is local -x, at the radius");
    ExpectNear(job.allVertices[3], {0, 0, 3}, "closing vertex repeats the hit");
}

// A cone without rays still takes its two vertices but no triangles, so the next cone starts at
// vertex 2 with its apex, has its ray end at 3 and its closing vertex at 4. With a single ray the
// one triangle has two equal corners.
TEST(UpdateMeshInfoJob, ConeWithoutRaysKeepsTwoZeroVertices) {
    UpdateMeshInfoJob job = JobFor({0, 1});
    job.Execute(0);
    job.Execute(1);
    ASSERT_EQ(job.allVertices.size(), 2u + 3u);
    ExpectNear(job.allVertices[3], {0, 0, 1}, "next cone unaffected");
    EXPECT_EQ(job.allTriangles, (std::vector<int>{0, 1, 2}));
}

// ---- the cone register ----

Vector3 FanDirection(int j) {
    // For j from 0 to 8 the x part runs from -4 to 4 against z = 4, so the directions sweep from
    // -45 to +45 degrees with 0 at j = 4.
    return engine::Normalized(Vector3(static_cast<float>(j) - 4, 0, 4));
}

// Drives the generator by hand, without a frame loop: a test decides itself when queued additions,
// builds and removals happen, and can look at the state in between.
class GeneratorTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Scene::SetCurrent(&scene); }
    void TearDown() override { engine::Scene::SetCurrent(nullptr); }

    engine::Transform& Cone(const char* name, Vector3 position = {}) {
        engine::GameObject& go = scene.CreateObject(name);
        go.transform().SetPosition(position);
        return go.transform();
    }
    // Returns the ids in register order, because the order is part of what the removal tests
    // check.
    std::vector<engine::ObjectId> Registered() const {
        std::vector<engine::ObjectId> ids;
        for (const auto& t : generator.MeshTransforms())
            ids.push_back(t.Id());
        return ids;
    }
    // One frame's build with every ray missing: fans of the given ray counts, directions (0, 0, 1).
    void Build(const std::vector<int>& rayCounts, float radius = 2) {
        // One fan and one result per cone, in register order. The number of entries has to equal
        // the number of registered cones, otherwise the generator reports an error and leaves the
        // meshes alone.
        std::vector<EyesightRayCastInfo> fans;
        std::vector<EyesightRayCastResult> results;
        for (int c : rayCounts) {
            fans.push_back({{}, std::vector<Vector3>(c, Vector3{0, 0, 1}), radius});
            results.push_back({std::vector<bool>(c, false), std::vector<Vector3>(c), std::vector<float>(c)});
        }
        // Also applies the queued removals once the meshes are done, so the register may be
        // shorter after this call.
        generator.UpdateMeshes(fans, results);
    }

    engine::Scene scene;
    // Must stay below the scene, which creates the object this reference is bound to.
    EyeSightMeshGenerator& generator = scene.CreateObject("Generator").AddComponent<EyeSightMeshGenerator>();
};

TEST_F(GeneratorTest, RegistrationsWaitForBeforeUpdateAndDuplicatesKeepOneEntry) {
    engine::Transform& a = Cone("A", {1, 2, 3});
    generator.RequestAddMesh(engine::Handle(a), 5, 45);
    generator.RequestAddMesh(engine::Handle(a), 7, 90); // enable and first frame both ask
    EXPECT_TRUE(generator.MeshTransforms().empty());
    // No mesh exists for a cone that is merely queued, so callers have to expect null until the
    // next BeforeUpdate.
    EXPECT_EQ(generator.GetMesh(engine::Handle(a)), nullptr);
    generator.BeforeUpdate();
    ASSERT_EQ(generator.MeshTransforms().size(), 1u);
    EXPECT_EQ(generator.PendingAddCount(), 0u);
    const EyeSightArcInfo& arc = generator.EyeSightArcInfos()[0];
    // The first request wins: the radius and angle stay 5 and 45, and the later 7 and 90 are
    // dropped together with the duplicate.
    EXPECT_EQ(arc.radius, 5);
    EXPECT_EQ(arc.angle, 45);
    EXPECT_EQ(arc.origin, Vector3(1, 2, 3));
    EXPECT_EQ(arc.meshTransform, engine::Handle<engine::Transform>(a));
    ASSERT_NE(generator.GetMesh(engine::Handle(a)), nullptr);
    EXPECT_TRUE(generator.GetMesh(engine::Handle(a))->IsDynamic());
    EXPECT_EQ(generator.EyesightMeshInfos()[0].transform, engine::Handle<engine::Transform>(a));
}

TEST_F(GeneratorTest, RemovingTheFirstOfThreeMovesTheThirdIntoItsPlace) {
    engine::Transform &a = Cone("A", {1, 0, 0}), &b = Cone("B", {2, 0, 0}), &c = Cone("C", {3, 0, 0});
    for (engine::Transform* t : {&a, &b, &c})
        generator.AddMeshTransform(engine::Handle(*t), 5, 45);
    // Remembered to show that the mesh record moves along with the arc info. The two lists are
    // parallel, so a removal that moved only one of them would give a cone another cone's mesh.
    const auto meshOfC = generator.GetMesh(engine::Handle(c));
    generator.RequestRemoveMeshTransform(engine::Handle(a));
    EXPECT_EQ(Registered().size(), 3u); // queued until the end of the build
    // Three counts, because A is still registered while the meshes are built; its removal comes
    // afterwards.
    Build({1, 1, 1});
    // The last entry fills the gap instead of all later ones moving up: [a b c] becomes [c b].
    // Indices into the register are therefore not stable across a removal.
    EXPECT_EQ(Registered(), (std::vector<engine::ObjectId>{c.Id(), b.Id()}));
    EXPECT_EQ(generator.EyeSightArcInfos()[0].origin, Vector3(3, 0, 0));
    EXPECT_EQ(generator.EyeSightArcInfos()[1].origin, Vector3(2, 0, 0));
    EXPECT_EQ(generator.EyesightMeshInfos()[0].mesh, meshOfC);
    EXPECT_EQ(generator.GetMesh(engine::Handle(a)), nullptr);
    EXPECT_EQ(generator.PendingRemoveCount(), 0u);
}

TEST_F(GeneratorTest, RemovalsApplyInQueueOrderAndIgnoreStrangers) {
    engine::Transform &a = Cone("A"), &b = Cone("B"), &c = Cone("C"), &d = Cone("D");
    for (engine::Transform* t : {&a, &b, &c, &d})
        generator.AddMeshTransform(engine::Handle(*t), 5, 45);
    engine::Transform& stranger = Cone("Stranger");
    // Queued first, so an unknown transform must not stop the requests behind it.
    generator.RequestRemoveMeshTransform(engine::Handle(stranger));
    generator.RequestRemoveMeshTransform(engine::Handle(b)); // [a d c]
    generator.RequestRemoveMeshTransform(engine::Handle(a)); // [c d]
    // The second request for A finds nothing left to remove and must not take out the entry that
    // moved into its place.
    generator.RequestRemoveMeshTransform(engine::Handle(a));
    generator.ProcessRemoveRequests();
    // The result depends on the order: taking out A before B would have given [d c] instead of [c
    // d].
    EXPECT_EQ(Registered(), (std::vector<engine::ObjectId>{c.Id(), d.Id()}));
}

TEST_F(GeneratorTest, UpdateTransformInfoRefreshesApexAndRotationOnly) {
    engine::Transform& a = Cone("A");
    generator.AddMeshTransform(engine::Handle(a), 5, 45);
    a.SetPosition({4, 0, 4});
    a.SetRotation(engine::Euler(0, 30, 0));
    // The arc info is a copy made at registration; moving the transform does not change it until
    // UpdateTransformInfo is called.
    EXPECT_EQ(generator.EyeSightArcInfos()[0].origin, Vector3(0));
    generator.UpdateTransformInfo(engine::Handle(a));
    // An unregistered transform is ignored and must neither add an entry nor disturb A's.
    generator.UpdateTransformInfo(engine::Handle(Cone("Unregistered")));
    const EyeSightArcInfo& arc = generator.EyeSightArcInfos()[0];
    EXPECT_EQ(arc.origin, Vector3(4, 0, 4));
    EXPECT_NEAR(engine::Angle(arc.rotation, engine::Euler(0, 30, 0)), 0, 1e-3f);
    EXPECT_EQ(arc.radius, 5);
    EXPECT_EQ(arc.angle, 45);
}

TEST_F(GeneratorTest, BuildGivesEachMeshItsOwnSliceInConeLocalSpace) {
    engine::Transform &a = Cone("A"), &b = Cone("B", {0, 0, 10});
    generator.AddMeshTransform(engine::Handle(a), 2, 45);
    generator.AddMeshTransform(engine::Handle(b), 2, 45);
    // Three and two rays give 5 + 4 = 9 shared vertices and 9 + 6 = 15 shared indices.
    Build({3, 2}, 2);
    const EyesightMeshInfo& first = generator.EyesightMeshInfos()[0];
    const EyesightMeshInfo& second = generator.EyesightMeshInfos()[1];
    EXPECT_EQ(first.vertices.size(), 5u);
    EXPECT_EQ(first.triangles, (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
    EXPECT_EQ(second.vertices.size(), 4u);
    EXPECT_EQ(second.triangles, (std::vector<int>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(second.uv, std::vector<engine::Vector2>(4, engine::Vector2(0)));
    // The cone stands at z = 10, yet the vertex is at z = 2: the placement is left to the
    // transform and does not appear in the mesh.
    ExpectNear(second.vertices[1], {0, 0, 2}, "a miss lies at the radius along the local direction");
    // The engine meshes hold exactly the record's data.
    EXPECT_EQ(first.mesh->Vertices(), first.vertices);
    EXPECT_EQ(second.mesh->Triangles(), second.triangles);
    EXPECT_EQ(second.mesh->UVs(), second.uv);
    // Shared buffers keep their layout: the second cone starts at vertex 5 and index 9.
    const UpdateMeshInfoJob& job = generator.LastMeshJob();
    EXPECT_EQ(job.batchStartingIndices, (std::vector<int>{0, 3}));
    EXPECT_EQ(job.allVertices.size(), 9u);
    EXPECT_EQ(job.allTriangles.size(), 15u);
}

TEST_F(GeneratorTest, MismatchedBuildIsReportedButRemovalsStillApply) {
    engine::LogCapture log;
    engine::Transform& a = Cone("A");
    generator.AddMeshTransform(engine::Handle(a), 2, 45);
    generator.RequestRemoveMeshTransform(engine::Handle(a));
    // Two fans for one registered cone. The mesh update is given up, but the removal queue is
    // still worked through, so a bad frame does not keep a removed cone registered.
    Build({3, 3});
    EXPECT_TRUE(log.HasFragment(engine::LogLevel::Error, "registered cones; meshes not updated"));
    EXPECT_TRUE(generator.MeshTransforms().empty());
}

TEST_F(GeneratorTest, ConeWhoseTransformWasDestroyedIsDroppedBeforeTheNextBuild) {
    engine::Transform &a = Cone("A"), &b = Cone("B");
    generator.AddMeshTransform(engine::Handle(a), 2, 45);
    generator.AddMeshTransform(engine::Handle(b), 2, 45);
    const engine::ObjectId bId = b.Id();
    scene.Destroy(&a.gameObject());
    // Carries out the deferred destruction, after which the handle kept in the register no longer
    // refers to a live transform.
    scene.RunEndOfFrame();
    // The dead entry has to go before the build, since the single fan passed below would not match
    // a register of two.
    generator.BeforeUpdate();
    EXPECT_EQ(Registered(), (std::vector<engine::ObjectId>{bId}));
    Build({2});
    EXPECT_EQ(generator.EyesightMeshInfos()[0].vertices.size(), 4u);
}

// Triangles and texture coordinates are kept from frame to frame while the ray counts stay: every
// change of a count (or of a later cone's start), and any outside change of a cone's mesh, must still
// leave the shared buffers, the records and the meshes exactly as a fresh build would.
TEST_F(GeneratorTest, RayCountChangesRebuildTrianglesEverywhere) {
    engine::Transform &a = Cone("A"), &b = Cone("B", {0, 0, 10});
    generator.AddMeshTransform(engine::Handle(a), 2, 45);
    generator.AddMeshTransform(engine::Handle(b), 2, 45);
    // The expected triangles for c rays, built independently of the generator: c = 2 gives 0 1 2,
    // 0 2 3, and c = 0 gives an empty list.
    auto fan = [](int c) {
        std::vector<int> t;
        for (int d = 1; d <= c; ++d)
            t.insert(t.end(), {0, d, d + 1});
        return t;
    };
    // Each step covers one case: a repeat, the first cone shrinking so the second one's start
    // moves from vertex 5 to 3, the first growing, only the second changing, a repeat with a mesh
    // altered from outside, and the first losing all its rays while the second keeps its count.
    const std::vector<std::vector<int>> frames = {{3, 2}, {3, 2}, {1, 2}, {4, 2}, {4, 5}, {4, 5}, {0, 5}};
    for (std::size_t f = 0; f < frames.size(); ++f) {
        // Frame 5 has the same counts as frame 4, so the altered triangles are the only thing that
        // can make the generator write this mesh again.
        if (f == 5) generator.EyesightMeshInfos()[1].mesh->SetTriangles(std::vector<int>{0, 2, 1});
        Build(frames[f]);
        std::vector<int> shared;
        for (std::size_t i = 0; i < 2; ++i) {
            const int c = frames[f][i];
            const EyesightMeshInfo& info = generator.EyesightMeshInfos()[i];
            const std::string at = "frame " + std::to_string(f) + ", cone " + std::to_string(i);
            EXPECT_EQ(info.triangles, fan(c)) << at;
            EXPECT_EQ(info.uv, std::vector<engine::Vector2>(c + 2, engine::Vector2(0))) << at;
            EXPECT_EQ(info.vertices.size(), static_cast<std::size_t>(c + 2)) << at;
            EXPECT_EQ(info.mesh->Triangles(), info.triangles) << at;
            EXPECT_EQ(info.mesh->UVs(), info.uv) << at;
            EXPECT_EQ(info.mesh->Vertices(), info.vertices) << at;
            const std::vector<int> own = fan(c);
            shared.insert(shared.end(), own.begin(), own.end());
        }
        const UpdateMeshInfoJob& job = generator.LastMeshJob();
        // The shared buffer is the cones' lists one after the other with local indices, and no
        // leftovers behind them when the total shrinks.
        EXPECT_EQ(job.allTriangles, shared) << "frame " << f;
        EXPECT_EQ(job.allUvs, std::vector<engine::Vector2>(job.allVertices.size(), engine::Vector2(0)))
            << "frame " << f;
    }
}

TEST_F(GeneratorTest, SteadyFramesReuseTheSharedBuffersAndRecordArrays) {
    engine::Transform& a = Cone("A");
    generator.AddMeshTransform(engine::Handle(a), 2, 45);
    Build({5});
    // Compares addresses, not contents: with an unchanged ray count the arrays must keep their
    // storage, so a steady frame does not allocate them anew.
    const Vector3* shared = generator.LastMeshJob().allVertices.data();
    const Vector3* record = generator.EyesightMeshInfos()[0].vertices.data();
    Build({5});
    EXPECT_EQ(generator.LastMeshJob().allVertices.data(), shared);
    EXPECT_EQ(generator.EyesightMeshInfos()[0].vertices.data(), record);
}

TEST_F(GeneratorTest, ParallelBuildOfManyConesEqualsTheSerialBuild) {
    // Enough cones for several worker batches, with differing ray counts, placements and hits.
    constexpr int cones = 300;
    std::vector<EyesightRayCastInfo> fans;
    std::vector<EyesightRayCastResult> results;
    for (int i = 0; i < cones; ++i) {
        // Lays the cones out in rows of 17, so that neighbouring entries have different origins
        // and a slice written to the wrong cone shows up.
        engine::Transform& t = Cone("C", {static_cast<float>(i % 17), 0, static_cast<float>(i / 17)});
        t.SetRotation(engine::Euler(0, static_cast<float>(i * 37 % 360), 0));
        generator.AddMeshTransform(engine::Handle(t), 3, 60);
        // One to nine rays in turn, so the starts are uneven and cannot be found by multiplying
        // the index by a fixed count.
        const int rays = 1 + i % 9;
        EyesightRayCastInfo fan{t.Position(), {}, 3};
        EyesightRayCastResult result;
        for (int j = 0; j < rays; ++j) {
            fan.directions.push_back(FanDirection(j));
            // About a third of the rays hit, with the pattern shifted from cone to cone, so both
            // branches of the vertex calculation run throughout the batches.
            result.hasHit.push_back((i + j) % 3 == 0);
            result.points.push_back(t.Position() + Vector3(static_cast<float>(j), 0, 1));
            result.distances.push_back(1);
        }
        fans.push_back(std::move(fan));
        results.push_back(std::move(result));
    }
    std::vector<EyesightMeshInfo> serial;
    {
        // The limit lasts until the end of this block, so the second build below runs with the
        // usual number of threads.
        engine::JobThreadLimit oneThread(1);
        generator.UpdateMeshes(fans, results);
        // A copy is needed, because the next build writes into the same records. The mesh objects
        // are the generator's own, which is why the later check compares their vertices with the
        // copied arrays.
        serial = generator.EyesightMeshInfos();
    }
    generator.UpdateMeshes(fans, results);
    const auto& parallel = generator.EyesightMeshInfos();
    ASSERT_EQ(parallel.size(), serial.size());
    for (std::size_t i = 0; i < serial.size(); ++i) {
        // Exact equality is intended: each cone's values come from its own inputs alone, so the
        // split among threads must not change a single bit of rounding.
        ASSERT_EQ(parallel[i].vertices, serial[i].vertices) << "cone " << i;
        ASSERT_EQ(parallel[i].triangles, serial[i].triangles) << "cone " << i;
        ASSERT_EQ(parallel[i].mesh->Vertices(), serial[i].vertices) << "cone " << i;
    }
}

} // namespace
