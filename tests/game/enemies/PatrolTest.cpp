// Path patrol on the real tween engine: the timeline of a looping two-point path (turn, walk, corner
// pause, the extra pause at the end of a pass), the approach from off the path, Stop and replay, a
// body moved through physics, and a speed of zero refused.
#include <gtest/gtest.h>

#include <cmath>

#include "EnemyWorld.h"
#include "game/enemies/MoveAlongPath.h"
#include "game/support/SetField.h"
#include "platform/core/Log.h"

using namespace enemy_test;
using engine::Vector3;

namespace {

// A walker with waypoints A = its own spot and B 10 along its local z axis.
struct WalkerOptions {
    bool playOnAwake = true;
    float speed = 2;
    std::string body;  // components before the path (a rigid body and its collider)
    float localB = 10; // B's local z: the waypoints are authored in the walker's own space
};
std::string Walker(const std::string& position, float yaw, const WalkerOptions& o = {}) {
    return R"({"name": "Walker", "position": )" + position + R"(, "rotation": [0, )" + std::to_string(yaw) +
           R"(, 0], "components": [)" + o.body + R"({"type": "MoveAlongPath", "_moveSpeed": )" +
           std::to_string(o.speed) + R"(, "_rotationDuration": 3, "_cornerDelay": 0.5, "_loop": true,
         "_playOnAwake": )" +
           (o.playOnAwake ? "true" : "false") + R"(, "_nodeRelativeRelativePositions": [[0, 0, 0], [0, 0, )" +
           std::to_string(o.localB) + "]]}]}";
}

float Yaw(const engine::Transform& t) {
    return std::fmod(t.EulerAnglesWorld().y + 360.0f, 360.0f);
}

struct Sample {
    float time;
    float z;   // expected world z
    float yaw; // expected yaw, degrees (negative: not checked, the enemy is turning)
};

TEST(PathPatrol, ALoopingTwoPointPassTurnsWalksPausesAndRepeats) {
    // Standing on A facing away from B: 1.5 s turn (180 degrees at 3 s per turn), 5 s walk, 0.5 s
    // pause, 1.5 s turn, 5 s walk back, 0.5 s pause and the end-of-pass 0.5 s: 14.5 s a pass.
    EnemyWorld world(Walker("[0, 1, 0]", 180, {.localB = -10})); // B at world z = 10
    engine::Transform& t = world.Object("Walker").transform();
    const Sample samples[] = {
        {0.70f, 0, -1},   {1.45f, 0, -1},   {1.55f, 0.1f, 0}, {4.0f, 5, 0},       {6.45f, 9.9f, 0},
        {6.6f, 10, 0},    {6.95f, 10, 0},   {7.75f, 10, -1},  {8.55f, 9.9f, 180}, {11.0f, 5, 180},
        {13.55f, 0, 180}, {14.45f, 0, 180}, {15.25f, 0, -1},  {16.1f, 0.2f, 0},   {18.5f, 5, 0},
    };
    for (const Sample& s : samples) {
        world.StepUntil(s.time);
        EXPECT_NEAR(t.Position().z, s.z, 0.06f) << "at " << s.time;
        EXPECT_NEAR(t.Position().x, 0, 0.01f) << "at " << s.time;
        if (s.yaw >= 0) {
            EXPECT_NEAR(std::fabs(engine::DeltaAngle(Yaw(t), s.yaw)), 0, 1.0f) << "at " << s.time;
        }
    }
}

TEST(PathPatrol, AReversalTurnsAtAConstantRate) {
    EnemyWorld world(Walker("[0, 1, 0]", 180, {.localB = -10})); // B at world z = 10
    engine::Transform& t = world.Object("Walker").transform();
    world.StepUntil(0.75f); // half of the 1.5 s reversal, linear
    EXPECT_NEAR(std::fabs(engine::DeltaAngle(Yaw(t), 180)), 90, 2.0f);
}

TEST(PathPatrol, FromBesideThePathItFirstWalksToTheStartAndFacesAwayFromTheSecondPoint) {
    // The path is authored relative to the walker: put the walker 3 units beside A by moving it after
    // creation, before the first frame.
    EnemyWorld world(Walker("[0, 1, 0]", 0, {.playOnAwake = false}));
    MoveAlongPath& path = world.Get<MoveAlongPath>("Walker");
    engine::Transform& t = world.Object("Walker").transform();
    t.SetPosition({3, 1, 0});
    path.Play();
    world.StepUntil(0.7f);
    EXPECT_NEAR(t.Position().x, 3, 0.01f); // still turning toward A
    world.StepUntil(0.75f + 0.75f);
    EXPECT_NEAR(t.Position().x, 1.5f, 0.06f);
    world.StepUntil(2.3f);
    EXPECT_NEAR(t.Position().x, 0, 0.01f);
    world.StepUntil(3.2f); // the look-at ends facing away from B
    EXPECT_NEAR(std::fabs(engine::DeltaAngle(Yaw(t), 180)), 0, 1.0f);
    world.StepUntil(3.25f + 1.5f + 1.0f); // reversal, then 1 s of walking toward B
    EXPECT_NEAR(t.Position().z, 2, 0.1f);
    EXPECT_NEAR(t.Position().x, 0, 0.01f);
}

TEST(PathPatrol, StopLeavesTheWalkerMidwayAndPlayWalksItBackToTheStartFirst) {
    EnemyWorld world(Walker("[0, 1, 0]", 0));
    MoveAlongPath& path = world.Get<MoveAlongPath>("Walker");
    engine::Transform& t = world.Object("Walker").transform();
    // The pass starts with its 1.5 s reversal whatever the facing: the turn's length comes from the
    // path's directions, not from the walker.
    world.StepUntil(4.0f);
    const float stoppedAt = t.Position().z;
    EXPECT_NEAR(stoppedAt, 5, 0.06f);
    path.Stop();
    world.StepUntil(5.0f);
    EXPECT_FLOAT_EQ(t.Position().z, stoppedAt);
    path.Play(); // turn around (1.5 s), then 2.5 s back to A
    world.StepUntil(5.0f + 1.5f + 1.0f);
    EXPECT_NEAR(t.Position().z, stoppedAt - 2, 0.1f);
    world.StepUntil(5.0f + 1.5f + 2.55f);
    EXPECT_NEAR(t.Position().z, 0, 0.05f);
}

TEST(PathPatrol, ARigidBodyIsMovedThroughPhysicsAndReachesEachWaypoint) {
    EnemyWorld world(
        Walker("[0, 1, 0]", 0, {.body = R"({"type": "Rigidbody", "useGravity": false, "constraints": 112},
                               {"type": "CapsuleCollider", "radius": 0.4, "height": 2},)"}));
    engine::Rigidbody& body = world.Get<engine::Rigidbody>("Walker");
    world.StepUntil(4.0f);
    EXPECT_NEAR(body.Position().z, 5, 0.15f);
    world.StepUntil(6.8f);
    EXPECT_NEAR(body.Position().z, 10, 0.05f);
    EXPECT_NEAR(body.Position().y, 1, 0.05f);
}

TEST(PathPatrol, ASpeedOfZeroIsRefusedWithOneError) {
    // In a file the loader refuses it, naming the field.
    try {
        EnemyWorld refused(Walker("[0, 1, 0]", 0, {.speed = 0}));
        ADD_FAILURE() << "a speed of 0 was accepted";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("_moveSpeed"), std::string::npos) << e.what();
    }
    // Set by code, the walk refuses to start, saying so once.
    engine::LogCapture log;
    EnemyWorld world(Walker("[0, 1, 0]", 0, {.playOnAwake = false}));
    MoveAlongPath& path = world.Get<MoveAlongPath>("Walker");
    spine_test::FieldSetter speed;
    speed.name = "_moveSpeed";
    speed.number = [](float& v) { v = 0; };
    path.VisitFields(speed);
    path.Play();
    world.Step(30);
    path.Play();
    world.Step(30);
    EXPECT_EQ(world.Object("Walker").transform().Position(), Vector3(0, 1, 0));
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
    EXPECT_TRUE(log.HasFragment(engine::LogLevel::Error, "move speed of 0"));
    EXPECT_TRUE(path.IsActive());
}

TEST(PathPatrol, FewerThanTwoWaypointsMakeNoPath) {
    EnemyWorld world(R"({"name": "Walker", "position": [0, 1, 0], "components": [{"type": "MoveAlongPath",
        "_playOnAwake": true, "_nodeRelativeRelativePositions": [[0, 0, 5]]}]})");
    MoveAlongPath& path = world.Get<MoveAlongPath>("Walker");
    EXPECT_FALSE(path.IsActive());
    path.Play();
    world.Step(30);
    EXPECT_EQ(world.Object("Walker").transform().Position(), Vector3(0, 1, 0));
}

} // namespace
