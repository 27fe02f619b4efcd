// Chasing and navigation on a real navigation mesh: following a seen player to the stopping
// distance, searching around the attention point until the search time has run out at a search
// point, the arrival test, turning on the spot, avoidance priorities, AI bounds and a mesh that
// offers nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EnemyWorld.h"
#include "game/enemies/EnemyChasingController.h"
#include "game/enemies/EnemyVisionController.h"
#include "game/enemies/NavigationController.h"
#include "game/enemies/NavigationControllerBehaviour.h"
#include "platform/core/Log.h"
#include "platform/navigation/NavMeshAgent.h"

using namespace enemy_test;
using engine::Vector3;

namespace {

// AI bounds of x, z in -15..15 on the floor.
const std::string Bounds = R"({"name": "AI Bounds", "components": [
      {"type": "WorldBounds", "_left": "AI Bounds/Left", "_right": "AI Bounds/Right",
       "_bottom": "AI Bounds/Bottom", "_top": "AI Bounds/Top"},
      {"type": "AiBoundsProvider", "_aiBounds": "AI Bounds"}],
    "children": [{"name": "Left", "position": [-15, 0, 0]}, {"name": "Right", "position": [15, 0, 0]},
                 {"name": "Bottom", "position": [0, 0, -15]}, {"name": "Top", "position": [0, 0, 15]}]})";

// An enemy at (x, z) facing +z whose origin is its centre, 1 above the floor.
std::string Chaser(const std::string& name, float x, float z, float patrollingDuration = 12) {
    return R"({"name": ")" + name + R"(", "tag": "Enemy", "layer": 7, "position": [)" + std::to_string(x) +
           ", 1, " + std::to_string(z) + R"(], "components": [
        {"type": "CapsuleCollider", "radius": 0.4, "height": 2},
        {"type": "NavMeshAgent", "enabled": false, "baseOffset": 1, "radius": 0.4, "speed": 4,
         "acceleration": 30, "angularSpeed": 720},
        {"type": "NavigationControllerBehaviour"},
        {"type": "EnemyVisionController", "_visionAngle": 45, "_visionRadius": 8},
        {"type": "EnemyChasingController", "_visionController": ")" +
           name + R"(", "_stoppingDistance": 5, "_patrollingDuration": )" +
           std::to_string(patrollingDuration) +
           R"(, "_chasingPlayerSpeed": 4, "_movingToAttentionPointSpeed": 4, "_patrolRadius": 6}]})";
}

float Horizontal(Vector3 a, Vector3 b) {
    a.y = b.y = 0;
    return engine::Distance(a, b);
}

struct Chase {
    EnemyWorld& world;
    EnemyChasingController& chasing;
    NavigationController& navigation;
    engine::NavMeshAgent& agent;
    engine::Transform& body;
    Chase(EnemyWorld& w, const std::string& name)
        : world(w), chasing(w.Get<EnemyChasingController>(name)),
          navigation(w.Get<NavigationControllerBehaviour>(name).GetNavigationController()),
          agent(w.Get<engine::NavMeshAgent>(name)), body(w.Object(name).transform()) {}
    // What the coordinator does when it sends the enemy to a point.
    void GoTo(Vector3 point) {
        chasing.SetAttentionPoint(point);
        chasing.StartChasing();
    }
};

TEST(EnemyChase, FollowsASeenPlayerToTheStoppingDistanceAndRenewsOnlyPastIt) {
    EnemyWorld world(Chaser("Enemy", 0, 0), {0, 1, 4});
    ASSERT_TRUE(world.BakeNavMesh());
    Chase c(world, "Enemy");
    world.Step();
    c.GoTo({0, 1, 4});
    world.Step(30);
    EXPECT_FALSE(c.agent.Enabled()) << "4 units away is within the stopping distance of 5";
    EXPECT_NEAR(Horizontal(c.body.Position(), {0, 0, 0}), 0, 1e-4f);

    world.PlacePlayer({0, 1, 6.5f}); // still in sight, now beyond the stopping distance
    world.Step();
    EXPECT_TRUE(c.agent.Enabled());
    EXPECT_NEAR(engine::Distance(c.navigation.Destination(), Vector3(0, 1, 6.5f)), 0, 1e-4f);
    float closest = 100;
    for (int i = 0; i < 120; ++i) {
        world.Step();
        closest = std::min(closest, Horizontal(c.body.Position(), {0, 0, 6.5f}));
    }
    const float kept = Horizontal(c.body.Position(), {0, 0, 6.5f});
    EXPECT_LE(kept, 5.1f);
    EXPECT_GE(closest, 4.6f) << "it must not close in past the stopping distance";
    EXPECT_FALSE(c.agent.Enabled()) << "arrived: the agent hands the body back";
    // The mesh surface lies within a voxel (0.2) of the floor.
    EXPECT_NEAR(c.body.Position().y, 1, 0.25f) << "the agent keeps the body's centre above the floor";
    EXPECT_TRUE(c.chasing.IsChasing());
}

TEST(EnemyChase, SearchesAroundThePointAndGivesUpOnlyAtASearchPointAfterTheSearchTime) {
    // The player is far behind, out of sight. The enemy starts 10 units from the attention point: its
    // first destination is the point itself. The search clock is checked at each arrival; the first
    // arrival after 12 s ends the chase there (the Part's t = 14 case: the check at 10 passes).
    EnemyWorld world(Chaser("Enemy", 0, -5) + "," + Bounds + "," + Wall("Block", {-6, 1, 8}, {4, 2, 1}));
    ASSERT_TRUE(world.BakeNavMesh());
    Chase c(world, "Enemy");
    std::vector<float> arrivals;
    std::vector<Vector3> arrivedAt;
    float stoppedAt = -1;
    auto a = c.navigation.DestinationReachedEvent.Connect([&] {
        arrivals.push_back(engine::Time::Now());
        arrivedAt.push_back(c.body.Position());
    });
    auto s = c.chasing.ChasingStoppedEvent.Connect([&] { stoppedAt = engine::Time::Now(); });
    world.Step();
    const float start = engine::Time::Now();
    c.GoTo({0, 0, 5});
    world.Step();
    EXPECT_NEAR(Horizontal(c.navigation.Destination(), {0, 0, 5}), 0, 0.05f);
    while (stoppedAt < 0 && engine::Time::Now() < 60)
        world.Step();
    ASSERT_GE(arrivals.size(), 2u);
    EXPECT_LE(Horizontal(arrivedAt[0], {0, 0, 5}), 0.6f + 1e-3f);
    ASSERT_GT(stoppedAt, 0) << "the search never ended";
    EXPECT_FLOAT_EQ(stoppedAt, arrivals.back());
    EXPECT_GT(arrivals.back() - start, 12.0f);
    for (std::size_t i = 0; i + 1 < arrivals.size(); ++i)
        EXPECT_LE(arrivals[i] - start, 12.0f) << "arrival " << i;
    for (const Vector3& p : arrivedAt) { // searched inside the AI bounds
        EXPECT_LE(std::fabs(p.x), 15.5f);
        EXPECT_LE(std::fabs(p.z), 15.5f);
    }
    EXPECT_FALSE(c.chasing.IsChasing());
    EXPECT_FALSE(c.agent.Enabled());
}

TEST(EnemyChase, TheFirstSearchPointIsTheAttentionPointOnlyWhenFarFromIt) {
    for (const float away : {10.0f, 1.5f}) {
        EnemyWorld world(Chaser("Enemy", 0, 0) + "," + Bounds);
        ASSERT_TRUE(world.BakeNavMesh());
        Chase c(world, "Enemy");
        world.Step();
        c.GoTo({0, 0, away});
        world.Step(60); // any turn on the spot is over
        const float d = Horizontal(c.navigation.Destination(), {0, 0, away});
        if (away > 2) {
            EXPECT_NEAR(d, 0, 0.05f);
        } else {
            EXPECT_GT(d, 0.5f) << "already near the point: a random point around it";
        }
    }
}

TEST(EnemyChase, ArrivalIsHorizontalWithinTheStoppingDistancePlusATenth) {
    EnemyWorld world(Chaser("Enemy", 0, 0));
    ASSERT_TRUE(world.BakeNavMesh());
    Chase c(world, "Enemy");
    world.Step();
    const Vector3 high(6, 4, 0); // well above the floor: height is ignored
    c.navigation.SetStoppingDistance(0.5f);
    c.navigation.SetSpeed(3);
    c.navigation.SetDestination(high);
    int arrived = 0;
    float at = 0;
    auto conn = c.navigation.DestinationReachedEvent.Connect([&] {
        ++arrived;
        at = Horizontal(c.body.Position(), high);
    });
    std::vector<float> distances; // after each frame's walk
    for (int i = 0; i < 240 && !arrived; ++i) {
        world.Step();
        distances.push_back(Horizontal(c.body.Position(), high));
    }
    ASSERT_EQ(arrived, 1);
    ASSERT_GE(distances.size(), 3u);
    // The test runs before the frame's walk: it saw the distance the previous frame left.
    EXPECT_LE(at, 0.6f);
    EXPECT_FLOAT_EQ(at, distances[distances.size() - 2]);
    EXPECT_GT(distances[distances.size() - 3], 0.6f);
    EXPECT_FALSE(c.navigation.IsMoving());
    world.Step(30);
    EXPECT_EQ(arrived, 1);
}

TEST(EnemyChase, AHalfTurnOnTheSpotTakesItsShareOf250DegreesPerSecond) {
    EnemyWorld world(Chaser("Enemy", 0, 0));
    Chase c(world, "Enemy");
    world.Step();
    float doneAt = -1;
    const float start = engine::Time::Now();
    c.chasing.FaceToTarget({0, 1, -5}, [&] { doneAt = engine::Time::Now(); });
    world.StepUntil(start + 1.0f);
    EXPECT_NEAR(doneAt - start, 0.72f, 1.5f * FrameTime);
    EXPECT_NEAR(std::fabs(engine::DeltaAngle(c.body.EulerAnglesWorld().y, 180)), 0, 0.5f);

    bool called = false; // a turn cut short never calls back
    c.chasing.StartChasing();
    c.chasing.FaceToTarget({0, 1, 5}, [&] { called = true; });
    world.Step(10);
    c.chasing.StopChasing();
    world.Step(60);
    EXPECT_FALSE(called);
}

TEST(EnemyChase, SiblingsGetAvoidancePrioritiesInStepsOfFiveWithinTheAgentsRange) {
    std::string children;
    for (int i = 0; i < 11; ++i)
        children += std::string(i ? "," : "") + R"({"name": "E)" + std::to_string(i) +
                    R"(", "components": [{"type": "NavMeshAgent", "enabled": false},
                        {"type": "NavigationControllerBehaviour"}]})";
    EnemyWorld world(R"({"name": "Enemies", "children": [)" + children + "]}");
    for (int i = 0; i < 11; ++i) {
        const std::string path = "Enemies/E" + std::to_string(i);
        world.Get<NavigationControllerBehaviour>(path).GetNavigationController();
        EXPECT_EQ(world.Get<engine::NavMeshAgent>(path).AvoidancePriority(), i < 10 ? 50 + 5 * i : 99) << i;
    }
}

TEST(EnemyChase, SearchPointsAreClampedIntoTheAiBoundsAndSnappedOntoTheMesh) {
    EnemyWorld world(Chaser("Enemy", 0, 0) + "," + Bounds);
    ASSERT_TRUE(world.BakeNavMesh());
    Chase c(world, "Enemy");
    world.Step();
    const engine::NavMeshHit hit = c.chasing.FindPositionOnNavMesh({40, 3, -2});
    ASSERT_TRUE(hit.hit);
    EXPECT_NEAR(hit.position.x, 15, 0.5f);
    EXPECT_NEAR(hit.position.y, 0, 0.25f);
    EXPECT_NEAR(hit.position.z, -2, 0.5f);
}

TEST(EnemyChase, WithoutAMeshNearItsSearchPointsTheEnemyStaysPutAndStillGivesUp) {
    // No mesh at all: every sample finds nothing. The enemy must not walk to made-up points; it
    // moves on from point to point where it stands and ends the search on time.
    engine::LogCapture log;
    EnemyWorld world(Chaser("Enemy", 0, 0, 3));
    Chase c(world, "Enemy");
    float stoppedAt = -1;
    auto s = c.chasing.ChasingStoppedEvent.Connect([&] { stoppedAt = engine::Time::Now(); });
    world.Step();
    const float start = engine::Time::Now();
    c.GoTo({0, 0, 10});
    world.StepUntil(start + 4);
    EXPECT_NEAR(Horizontal(c.body.Position(), {0, 0, 0}), 0, 1e-3f);
    ASSERT_GT(stoppedAt, 0);
    EXPECT_NEAR(stoppedAt - start, 3, 0.1f);
    EXPECT_EQ(CountFragment(log, "SetDestination refused"), 1) << "the refused walks are reported once";
}

} // namespace
