// Navigation meshes baked from real colliders, real Detour agents walking a real scene.
#include <gtest/gtest.h>

#include "platform/app/FrameLoop.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/support/SceneWith.h"

namespace engine::test {
namespace {

class NavMeshTest : public ::testing::Test {
protected:
    // A 20 x 40 ground with a wall across it (x -10..6, z -0.5..0.5): the only way across is the
    // 4-unit gap at x 6..10.
    void SetUp() override {
        Time::Reset();
        Box("ground", Vector3(0, -0.5f, 0), Vector3(20, 1, 40));
        Box("wall", Vector3(-2, 1.5f, 0), Vector3(16, 3, 1));
    }
    GameObject& Box(const std::string& name, const Vector3& position, const Vector3& size) {
        GameObject& go = scene.CreateObject(name);
        go.transform().SetPosition(position);
        go.AddComponent<BoxCollider>().SetSize(size);
        return go;
    }
    NavMesh& Mesh() { return scene.Service<NavMesh>(); }
    NavMeshAgent& Agent(const Vector3& at) {
        GameObject& go = scene.CreateObject("agent");
        go.transform().SetPosition(at);
        return go.AddComponent<NavMeshAgent>();
    }

    SceneWith<engine::PhysicsWorld, engine::NavMesh> scene;
};

TEST_F(NavMeshTest, BakesTheGroundAndNothingOnOrInsideTheWall) {
    ASSERT_TRUE(Mesh().Bake());
    EXPECT_GT(Mesh().PolygonCount(), 0);
    const NavMeshHit open = Mesh().SamplePosition(Vector3(0, 0.3f, -10), 1, 1);
    ASSERT_TRUE(open.hit);
    EXPECT_NEAR(open.position.y, 0, 0.25f);
    EXPECT_EQ(open.area, NavMesh::WalkableArea);
    EXPECT_FALSE(Mesh().SamplePosition(Vector3(-4, 3, 0), 0.8f).hit); // top of the wall
    EXPECT_FALSE(Mesh().SamplePosition(Vector3(0, 0, 30), 5).hit);    // beyond the level
}

TEST_F(NavMeshTest, SamplingInsideAWallFindsTheNearestWalkablePointOrReportsNothing) {
    ASSERT_TRUE(Mesh().Bake());
    const Vector3 inside(-4, 0.5f, 0.1f);
    const NavMeshHit near = Mesh().SamplePosition(inside, 2.5f, 1);
    ASSERT_TRUE(near.hit);
    EXPECT_GT(std::fabs(near.position.z),
              0.5f + 0.3f); // on either side, clear of it by about the agent radius
    EXPECT_LT(std::fabs(near.position.z), 0.5f + 1.2f);
    EXPECT_NEAR(near.position.y, 0, 0.25f);
    EXPECT_NEAR(near.distance, Distance(near.position, inside), 1e-4f);

    const NavMeshHit none = Mesh().SamplePosition(inside, 0.3f, 1);
    EXPECT_FALSE(none.hit);
    EXPECT_EQ(none.position, inside); // the query point, never a made-up one
    EXPECT_FALSE(Mesh().SamplePosition(Vector3(0, 0, -10), 1, 1 << 2).hit); // no such area baked
}

TEST_F(NavMeshTest, AgentWalksAroundTheWallAndStopsWithinItsStoppingDistance) {
    ASSERT_TRUE(Mesh().Bake());
    NavMeshAgent& agent = Agent(Vector3(-5, 0, -10));
    agent.SetStoppingDistance(1.0f);
    agent.SetSpeed(4);
    const Vector3 goal(-5, 0, 10);
    ASSERT_TRUE(agent.SetDestination(goal));
    FrameLoop loop(scene);
    float maxX = -100;
    bool crossedWall = false;
    int moving = 0, facingMotion = 0;
    for (int frame = 0; frame < 60 * 20; ++frame) {
        loop.Step(1.0f / 60);
        const Vector3 p = agent.transform().Position();
        maxX = std::max(maxX, p.x);
        const Vector3 v = agent.Velocity();
        if (Magnitude(v) > 3) {
            ++moving;
            facingMotion += Dot(agent.transform().Forward(), Normalized(Vector3(v.x, 0, v.z))) > 0.95f;
        }
        if (p.z > -0.5f && p.z < 0.5f) {
            crossedWall = true;
            EXPECT_GT(p.x, 6) << "walked through the wall at frame " << frame;
        }
    }
    EXPECT_TRUE(crossedWall);
    EXPECT_GT(maxX, 6);
    const Vector3 end = agent.transform().Position();
    const float flat = Magnitude(Vector3(end.x - goal.x, 0, end.z - goal.z));
    EXPECT_LE(flat, 1.0f);
    EXPECT_GT(flat, 0.3f); // it did stop short, as asked
    EXPECT_LT(Magnitude(agent.Velocity()), 0.05f);
    EXPECT_LE(agent.RemainingDistance(), 1.0f);
    // It turns toward its motion (at 120 degrees/s, so it lags briefly at the corner).
    ASSERT_GT(moving, 200);
    EXPECT_GT(facingMotion, moving * 9 / 10);
}

TEST_F(NavMeshTest, AgentCarriesItsBodyAndLeavesItAloneWhenStopped) {
    ASSERT_TRUE(Mesh().Bake());
    NavMeshAgent& agent = Agent(Vector3(-5, 0, -10));
    auto& body = agent.gameObject().AddComponent<Rigidbody>();
    body.SetConstraints(RigidbodyConstraints::FreezeRotation);
    agent.gameObject().AddComponent<CapsuleCollider>().SetCenter(Vector3(0, 1, 0));
    ASSERT_TRUE(agent.SetDestination(Vector3(-5, 0, -2)));
    FrameLoop loop(scene);
    loop.Run(30, 1.0f / 60);
    const Vector3 moving = agent.transform().Position();
    EXPECT_GT(moving.z, -9.5f);
    EXPECT_GT(Magnitude(body.Velocity()), 1); // the body moves with the agent
    EXPECT_NEAR(body.Position().z, moving.z, 1e-4f);

    agent.SetIsStopped(true);
    body.SetVelocity(Vector3(0));
    agent.transform().SetPosition(Vector3(-3, 0, -8)); // physics or code moves it meanwhile
    loop.Run(30, 1.0f / 60);
    EXPECT_NEAR(agent.transform().Position().x, -3, 0.05f);
    EXPECT_NEAR(agent.transform().Position().z, -8, 0.05f);

    agent.SetIsStopped(false); // resumes from where the object is now
    loop.Run(2, 1.0f / 60);
    EXPECT_NEAR(agent.transform().Position().x, -3, 0.3f);
    EXPECT_NEAR(agent.transform().Position().z, -8, 0.3f);
    loop.Run(240, 1.0f / 60);
    EXPECT_NEAR(agent.transform().Position().z, -2, 0.5f);
}

TEST_F(NavMeshTest, BaseOffsetKeepsTheObjectThatHighAboveTheMeshItWalks) {
    // A body whose origin is its centre, 1 above the floor: the agent stands at its feet.
    ASSERT_TRUE(Mesh().Bake());
    GameObject& go = scene.CreateObject("agent");
    go.transform().SetPosition(Vector3(-5, 1, -10));
    NavMeshAgent& agent = go.AddComponent<NavMeshAgent>();
    agent.SetBaseOffset(1);
    EXPECT_NEAR(agent.FootPosition().y, 0, 1e-5f);
    ASSERT_TRUE(agent.SetDestination(Vector3(-5, 0, -4)));
    FrameLoop loop(scene);
    float lowest = 10, highest = -10;
    for (int frame = 0; frame < 120; ++frame) {
        loop.Step(1.0f / 60);
        lowest = std::min(lowest, go.transform().Position().y);
        highest = std::max(highest, go.transform().Position().y);
    }
    EXPECT_GT(go.transform().Position().z, -6); // it walked
    EXPECT_GT(lowest, 0.95f);                   // never dragged down to the mesh
    EXPECT_LT(highest, 1.25f);                  // the mesh lies within a voxel of the floor
    ASSERT_TRUE(agent.Warp(Vector3(3, 0, -8)));
    EXPECT_NEAR(go.transform().Position().y, agent.FootPosition().y + 1, 1e-5f);
}

TEST_F(NavMeshTest, ReleasedMeshRefusesDestinationsAndSamples) {
    ASSERT_TRUE(Mesh().Bake());
    NavMeshAgent& agent = Agent(Vector3(-5, 0, -10));
    Mesh().Release();
    EXPECT_FALSE(Mesh().IsBaked());
    EXPECT_FALSE(Mesh().SamplePosition(Vector3(0, 0, -10), 2).hit);
    LogCapture log;
    EXPECT_FALSE(agent.SetDestination(Vector3(0, 0, -5)));
    EXPECT_TRUE(log.HasFragment(LogLevel::Warning, "NavMeshAgent on 'agent': SetDestination refused"));
    ASSERT_TRUE(Mesh().Bake()); // a new level: the agent is placed on the new mesh
    EXPECT_TRUE(agent.IsOnNavMesh());
    EXPECT_TRUE(agent.SetDestination(Vector3(0, 0, -5)));
}

TEST_F(NavMeshTest, LevelDestroyedThisFrameDoesNotShapeTheNextBake) {
    // Level loads replace the old level and bake in the same frame: the wall being destroyed is gone.
    scene.Destroy(scene.Find("wall"));
    ASSERT_TRUE(Mesh().Bake());
    EXPECT_TRUE(Mesh().SamplePosition(Vector3(-4, 0, 0), 0.3f).hit);
}

TEST_F(NavMeshTest, ABakeAgainOfTheSameCollidersGivesTheSameMeshAndAMovedWallANewOne) {
    ASSERT_TRUE(Mesh().Bake());
    const int polygons = Mesh().PolygonCount();
    const NavMeshHit beside = Mesh().SamplePosition(Vector3(-4, 0.5f, 0.1f), 2.5f, 1);
    ASSERT_TRUE(Mesh().Bake()); // the process has baked these colliders before: served as then
    EXPECT_EQ(Mesh().PolygonCount(), polygons);
    const NavMeshHit again = Mesh().SamplePosition(Vector3(-4, 0.5f, 0.1f), 2.5f, 1);
    ASSERT_TRUE(again.hit && beside.hit);
    EXPECT_EQ(again.position, beside.position);
    scene.Find("wall")->transform().SetPosition(Vector3(-2, 1.5f, 10));
    ASSERT_TRUE(Mesh().Bake());
    EXPECT_TRUE(Mesh().SamplePosition(Vector3(-4, 0, 0), 0.3f).hit);
    EXPECT_FALSE(Mesh().SamplePosition(Vector3(-4, 0, 10), 0.3f).hit);
}

TEST_F(NavMeshTest, BakingAnEmptySceneFailsWithAReason) {
    SceneWith<engine::PhysicsWorld, engine::NavMesh> empty;
    LogCapture log;
    EXPECT_FALSE(empty.Service<NavMesh>().Bake());
    EXPECT_TRUE(log.HasFragment(LogLevel::Error, "NavMesh bake failed: the scene has no static colliders"));
}

TEST_F(NavMeshTest, AvoidancePriorityIsClamped) {
    NavMeshAgent& agent = Agent(Vector3(0));
    agent.SetAvoidancePriority(150);
    EXPECT_EQ(agent.AvoidancePriority(), 99);
    agent.SetAvoidancePriority(-3);
    EXPECT_EQ(agent.AvoidancePriority(), 0);
}

} // namespace
} // namespace engine::test
