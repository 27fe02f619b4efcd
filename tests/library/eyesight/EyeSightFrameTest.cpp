// The whole cone pipeline in running frames: a real physics world, the timer updater, the frame
// driver and cones carrying EyeSightUpdater.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "library/eyesight/EyeSightArcToRayCastInfo.h"
#include "library/eyesight/EyeSightMeshGenerator.h"
#include "library/eyesight/EyeSightParallelRaycasterManager.h"
#include "library/eyesight/EyeSightUpdater.h"
#include "library/eyesight/ParallelEyeSightMeshGenerationManager.h"
#include "library/eyesight/ParallelRaycaster.h"
#include "library/eyesight/Register.h"
#include "library/timers/TimerUpdater.h"
#include "platform/app/FrameLoop.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/support/SceneWith.h"

using namespace TazuLabs::EyeSight;
using engine::Vector3;

namespace {

// Compares component by component with an absolute tolerance of 1e-3, because the expected values
// come from trigonometry and the actual ones from traced rays. EXPECT is used, so one bad vertex
// does not hide the others; the label tells them apart.
void ExpectNear(const Vector3& actual, const Vector3& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what;
}

// Every test gets a new scene with the services on one object and one wall. The raw pointers refer
// to components owned by the scene and are valid only while it lives.
class ConeFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is static and would otherwise carry time over from the previous test, which
        // would upset the tests that count frames against a delay.
        engine::Time::Reset();
        engine::Scene::SetCurrent(&scene);
        TazuLabs::TimerUpdater::EnsureInstance(scene);
        engine::GameObject& services = scene.CreateObject("EyeSight");
        generator = &services.AddComponent<EyeSightMeshGenerator>();
        arcToRays = &services.AddComponent<EyeSightArcToRayCastInfo>();
        auto& raycaster = services.AddComponent<ParallelRaycaster>();
        raycasterManager = &services.AddComponent<EyeSightParallelRaycasterManager>();
        raycasterManager->SetParallelRaycaster(&raycaster);
        driver = &services.AddComponent<ParallelEyeSightMeshGenerationManager>();
        driver->SetReferences(generator, raycasterManager, arcToRays);
        // A wall whose near face lies 2.75 ahead of the origin, 4 wide.
        engine::GameObject& wall = scene.CreateObject("Wall");
        // With a depth of 0.5 the box spans z 2.75 to 3.25, and x -2 to 2. A ray at 22.5 degrees
        // meets the face at x = 2.75 * tan(22.5) = 1.14 and hits; one at 45 degrees is already at
        // x = 2.75 there and passes the side.
        wall.transform().SetPosition({0, 0, 3});
        wall.AddComponent<engine::BoxCollider>().SetSize({4, 2, 0.5f});
    }
    // Runs before the fixture's members are destroyed, so the static current-scene pointer never
    // outlives the scene it points to.
    void TearDown() override { engine::Scene::SetCurrent(nullptr); }

    // A 90-degree cone of radius 5 at the origin facing +z: rays at -45, -22.5, 0, 22.5, 45 degrees.
    EyeSightUpdater& AddCone(const char* name) {
        engine::GameObject& go = scene.CreateObject(name);
        go.SetActive(false); // designer values are in place before the cone registers
        auto& filter = go.AddComponent<engine::MeshFilter>();
        // The cube is a marker: a test can tell from it whether the filter still holds its first
        // mesh or has been given the cone mesh.
        filter.SetMesh(engine::Mesh::Primitive(engine::PrimitiveType::Cube));
        auto& updater = go.AddComponent<EyeSightUpdater>();
        updater.SetAngle(90);
        updater.SetRadius(5);
        updater.SetMeshFilter(&filter);
        go.SetActive(true);
        return updater;
    }
    // Each step advances 1/60 s, so a delay of a tenth of a second corresponds to six steps.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            loop.Step(1.0f / 60);
    }

    SceneWith<engine::PhysicsWorld> scene;
    // Must stay below the scene: members are initialised in declaration order, and the loop is
    // constructed from the scene.
    engine::FrameLoop loop{scene};
    EyeSightMeshGenerator* generator = nullptr;
    EyeSightArcToRayCastInfo* arcToRays = nullptr;
    EyeSightParallelRaycasterManager* raycasterManager = nullptr;
    ParallelEyeSightMeshGenerationManager* driver = nullptr;
};

TEST_F(ConeFrameTest, ConeIsCutByTheWallAndMissesReachTheRadius) {
    EyeSightUpdater& cone = AddCone("Cone");
    // Twelve frames are 0.2 s, enough for the filter to have received the generated mesh, which
    // the comparison with the generator's mesh relies on.
    Frames(12);
    ASSERT_EQ(generator->MeshTransforms().size(), 1u);
    const auto mesh = cone.GetComponent<engine::MeshFilter>()->GetMesh();
    ASSERT_EQ(mesh, generator->GetMesh(engine::Handle(cone.transform())));
    const std::vector<Vector3>& v = mesh->Vertices();
    // Five rays give seven vertices: the apex, five ray ends and a repeat of the first end. ASSERT
    // stops the test here because the lines below index the vector.
    ASSERT_EQ(v.size(), 7u);
    // Triangle d is (0, d, d + 1), one for each ray; the last one, 0 5 6, runs from the final
    // ray's end to the repeated end of ray 0.
    EXPECT_EQ(mesh->Triangles(), (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 6}));
    // At 45 degrees sine and cosine are equal, so one value, about 3.5355, serves for both x and z
    // of the edge ends.
    const float side = 5 * std::sin(45 * engine::Deg2Rad);
    ExpectNear(v[0], {0, 0, 0}, "apex");
    ExpectNear(v[1], {-side, 0, side}, "left edge misses: at the radius");
    ExpectNear(v[2], {-2.75f * std::tan(22.5f * engine::Deg2Rad), 0, 2.75f}, "hits the wall face");
    ExpectNear(v[3], {0, 0, 2.75f}, "centre ray hits the wall face");
    ExpectNear(v[5], {side, 0, side}, "right edge misses");
    ExpectNear(v[6], v[1], "ray 0's end closes the fan");
    const EyesightRayCastResult& answers = raycasterManager->EyesightRayCastResults()[0];
    EXPECT_EQ(answers.hasHit, (std::vector<bool>{false, true, true, true, false}));
    EXPECT_NEAR(answers.distances[2], 2.75f, 1e-3f);
    EXPECT_EQ(driver->Marker().Name(), "EyeSight");
    // One sample per frame: the marker must be entered exactly once in each of the twelve steps.
    EXPECT_EQ(driver->Marker().SampleCount(), 12u);
}

TEST_F(ConeFrameTest, MeshFilterReceivesTheConeMeshOnlyAfterATenthOfASecond) {
    EyeSightUpdater& cone = AddCone("Cone");
    auto* filter = cone.GetComponent<engine::MeshFilter>();
    // Taken before the first frame, so the later comparison is with the mesh the cone began with.
    const auto cube = filter->GetMesh();
    Frames(4); // 1/15 s after the first frame
    EXPECT_FALSE(cone.IsInitialized());
    EXPECT_EQ(filter->GetMesh(), cube);
    EXPECT_NE(generator->GetMesh(engine::Handle(cone.transform())),
              nullptr); // built already, not yet handed over
    // Ten frames in all, about 0.167 s, which is past the delay.
    Frames(6);
    EXPECT_TRUE(cone.IsInitialized());
    EXPECT_EQ(filter->GetMesh(), generator->GetMesh(engine::Handle(cone.transform())));
}

// Rays are cast from the apex stored in the arc info, not from the live transform. The wall
// distance therefore stays 2.75 in the frame after the move and becomes 2.75 - (-1) = 3.75 one
// frame later.
TEST_F(ConeFrameTest, ApexFollowsTheConeWithOneFrameOfLag) {
    EyeSightUpdater& cone = AddCone("Cone");
    Frames(10);
    cone.transform().SetPosition({0, 0, -1}); // moved between frames
    Frames(1); // rays still start at the old apex; the late update stores the new one
    EXPECT_NEAR(raycasterManager->EyesightRayCastResults()[0].distances[2], 2.75f, 1e-3f);
    EXPECT_EQ(generator->EyeSightArcInfos()[0].origin, Vector3(0, 0, -1));
    Frames(1);
    EXPECT_NEAR(raycasterManager->EyesightRayCastResults()[0].distances[2], 3.75f, 1e-3f);
    // Ray 2 is the centre ray and its end is vertex 3, since vertex 0 is the apex. The world hit
    // at z = 2.75 lies 3.75 ahead of an apex at z = -1, which shows that vertices are in cone
    // space.
    ExpectNear(generator->GetMesh(engine::Handle(cone.transform()))->Vertices()[3], {0, 0, 3.75f},
               "local hit point");
}

// Frames keep the previous frame's sizes and shapes where they can: a change of the fan settings
// must still reach the answers, the mesh records and the engine meshes at the next frame.
TEST_F(ConeFrameTest, ChangedRayCountReshapesAnswersAndMeshesAtTheNextFrame) {
    EyeSightUpdater& cone = AddCone("Cone");
    Frames(12);
    // Kept across both changes of the count: the generator must reshape this same mesh object,
    // because a mesh filter holding it would not notice a replacement.
    const auto mesh = generator->GetMesh(engine::Handle(cone.transform()));
    ASSERT_EQ(mesh->VertexCount(), 7);
    // The setting counts the gaps between rays, so 2 gives three rays and 4 gives five.
    arcToRays->SetRayCount(2); // rays at -45, 0, 45 degrees
    Frames(1);
    const EyesightRayCastResult& answers = raycasterManager->EyesightRayCastResults()[0];
    EXPECT_EQ(answers.hasHit, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(answers.points.size(), 3u);
    EXPECT_EQ(answers.distances.size(), 3u);
    EXPECT_NEAR(answers.distances[1], 2.75f, 1e-3f);
    // Three rays make 3 * 3 = 9 indices and 3 + 2 = 5 vertices; nothing of the earlier five-ray
    // fan may remain at the end of the arrays.
    EXPECT_EQ(mesh->Triangles(), (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
    EXPECT_EQ(mesh->UVs().size(), 5u);
    ASSERT_EQ(mesh->VertexCount(), 5);
    ExpectNear(mesh->Vertices()[2], {0, 0, 2.75f}, "centre ray on the wall");
    EXPECT_NEAR(mesh->Bounds().Max().z, 3.5355f, 1e-3f); // the edges' ends, at the radius
    arcToRays->SetRayCount(4);
    Frames(1);
    EXPECT_EQ(raycasterManager->EyesightRayCastResults()[0].hasHit,
              (std::vector<bool>{false, true, true, true, false}));
    EXPECT_EQ(mesh->VertexCount(), 7);
    EXPECT_EQ(mesh->Triangles().size(), 15u);
}

TEST_F(ConeFrameTest, DisabledAndDestroyedConesLeaveTheRegister) {
    EyeSightUpdater& a = AddCone("A");
    EyeSightUpdater& b = AddCone("B");
    Frames(2);
    ASSERT_EQ(generator->MeshTransforms().size(), 2u);
    a.SetEnabled(false);
    // One frame is enough, because a queued removal is applied at the end of that frame's mesh
    // build.
    Frames(1);
    ASSERT_EQ(generator->MeshTransforms().size(), 1u);
    EXPECT_EQ(generator->MeshTransforms()[0], engine::Handle<engine::Transform>(b.transform()));
    // Enabling again puts A behind B in the register, so A has to move to the front once B is
    // gone.
    a.SetEnabled(true);
    Frames(1);
    EXPECT_EQ(generator->MeshTransforms().size(), 2u);
    scene.Destroy(&b.gameObject());
    // Destruction is deferred to the end of a frame, so two frames pass before the register is
    // checked.
    Frames(2);
    ASSERT_EQ(generator->MeshTransforms().size(), 1u);
    EXPECT_EQ(generator->MeshTransforms()[0], engine::Handle<engine::Transform>(a.transform()));
}

TEST_F(ConeFrameTest, DriverWithoutItsReferencesReportsOnceAndDoesNothing) {
    engine::LogCapture log;
    // Replaces the references from SetUp before any frame runs, leaving only the raycaster manager
    // null.
    driver->SetReferences(generator, nullptr, arcToRays);
    AddCone("Cone");
    Frames(3);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
    EXPECT_TRUE(log.HasFragment(engine::LogLevel::Error, "_parallelRaycasterManager is not set"));
    EXPECT_TRUE(generator->MeshTransforms().empty());
    // Activation and the cone's first frame each queue a request. Duplicates are only merged when
    // the queue is drained, which does not happen while the driver does nothing, so both are still
    // counted.
    EXPECT_EQ(generator->PendingAddCount(), 2u); // still queued for when the driver runs
}

TEST(ParallelRaycasterTest, BatchAnswersMatchSingleRaysInOrder) {
    SceneWith<engine::PhysicsWorld> scene;
    for (int i = 0; i < 6; ++i) {
        engine::GameObject& box = scene.CreateObject("Box");
        box.transform().SetPosition({static_cast<float>(i * 3 - 7), 0, static_cast<float>(4 + i)});
        box.AddComponent<engine::BoxCollider>();
    }
    engine::GameObject& hidden = scene.CreateObject("Ignored");
    // The slab is 50 wide with its near face at z = 0.9, where even the 60-degree rays are only at
    // x = 1.56. It would stop every ray if the layer mask were ignored.
    hidden.SetLayer(5);
    hidden.transform().SetPosition({0, 0, 1});
    hidden.AddComponent<engine::BoxCollider>().SetSize({50, 1, 0.2f});
    auto& raycaster = scene.CreateObject("Raycaster").AddComponent<ParallelRaycaster>();

    std::vector<RayCastInfo> rays;
    for (int i = 0; i < 97; ++i) {
        // 97 rays in steps of 1.25 degrees cover -60 to +60, since -60 + 96 * 1.25 = 60.
        const float a = -60 + 1.25f * static_cast<float>(i);
        rays.push_back({{0, 0, 0}, EyeSightArcToRayCastInfo::GetVectorFromAngle(a), 12, ~(1u << 5)});
    }
    raycaster.Raycast(rays);
    ASSERT_EQ(raycaster.RayCastResults().size(), rays.size());
    auto& world = scene.Service<engine::PhysicsWorld>();
    int hits = 0;
    for (std::size_t i = 0; i < rays.size(); ++i) {
        engine::RaycastHit hit;
        const bool expected =
            world.Raycast(rays[i].origin, rays[i].direction, hit, rays[i].distance, rays[i].layerMask);
        const RayCastResult& r = raycaster.RayCastResults()[i];
        ASSERT_EQ(r.hasHit, expected) << "ray " << i;
        hits += expected;
        // The batch is traced by another ray tracer than the single ray: the same hit within 1e-3;
        // a miss reads as the empty hit record.
        EXPECT_LT(engine::Distance(r.point, expected ? hit.point : Vector3(0)), expected ? 1e-3f : 1e-30f)
            << "ray " << i;
        EXPECT_NEAR(r.distance, expected ? hit.distance : 0.0f, expected ? 1e-3f : 0.0f) << "ray " << i;
    }
    // The comparison would prove little if nearly all rays hit or nearly all missed; these bounds
    // keep a real mix of both.
    EXPECT_GT(hits, 10);
    EXPECT_LT(hits, 90);
}

TEST(EyeSightRegistration, DesignerPlacedComponentsAreKnownByName) {
    RegisterEyeSightComponents();
    // The second call checks that registering again is harmless to the lookups that follow.
    RegisterEyeSightComponents();
    engine::Scene scene;
    engine::GameObject& go = scene.CreateObject("Cone");
    for (const char* name :
         {"EyeSightArcToRayCastInfo", "EyeSightParallelRaycasterManager", "ParallelRaycaster",
          "EyeSightMeshGenerator", "ParallelEyeSightMeshGenerationManager", "EyeSightUpdater"}) {
        const engine::ComponentTypeInfo* info = engine::ComponentRegistry::Find(name);
        ASSERT_NE(info, nullptr) << name;
        // Adds the component through the registry entry and asks the new instance for its name, so
        // an entry filed under the wrong name is caught too.
        EXPECT_EQ(info->add(go).TypeName(), name);
    }
}

} // namespace
