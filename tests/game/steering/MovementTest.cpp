// The player's body under the finger on the real game scene: direction and speed from the joystick
// and the speed curve, the stop on release, the return to the start at a level load, and the
// velocity and floor guards.
#include <gtest/gtest.h>

#include "game/player/SpeedCalculatorBasedOnMovement.h"
#include "game/steering/SteeringSession.h"
#include "platform/core/Log.h"

using namespace spine_test;

namespace {

class PlayerSteering : public ::testing::Test {
protected:
    TempFolder data{"steering"};
};

engine::Vector3 Horizontal(engine::Vector3 v) {
    return {v.x, 0, v.z};
}

TEST_F(PlayerSteering, TheBodyGoesWhereTheFingerDragsAtTheCurvesSpeed) {
    struct Case {
        engine::Vector2 drag; // pixels; the joystick's radius is 90
        engine::Vector3 heading;
        float deflection;
    };
    const Case cases[] = {
        {{0, 90}, {0, 0, 1}, 1.0f},   // screen up = world +z
        {{0, 200}, {0, 0, 1}, 1.0f},  // past the rim: still full deflection
        {{90, 0}, {1, 0, 0}, 1.0f},   // right = +x
        {{-45, 0}, {-1, 0, 0}, 0.5f}, // half deflection
        {{0, -90}, {0, 0, -1}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drag " << c.drag.x << "," << c.drag.y);
        SteeringSession s(data.Path());
        s.PressToStart();
        const engine::Vector3 start = s.Body().Position();
        s.DragBy(c.drag);
        s.Step(30); // half a second: short of the side walls
        PlayerMovement& m = s.Movement();
        const float speed = 7.5f * m.SpeedFactor().Evaluate(c.deflection); // default configuration
        ASSERT_GT(speed, 0.5f);
        // Not normalised: the deflection scales the velocity once more. Read after a physics step,
        // ground friction has taken up to mu * g * dt (0.12) off the velocity the steering set.
        const engine::Vector3 v = Horizontal(s.Body().Velocity());
        EXPECT_NEAR(v.x, c.heading.x * speed * c.deflection, 0.15f);
        EXPECT_NEAR(v.z, c.heading.z * speed * c.deflection, 0.15f);
        EXPECT_FLOAT_EQ(m.Speed(), 7.5f);
        const engine::Vector3 moved = Horizontal(s.Body().Position() - start);
        EXPECT_GT(engine::Dot(moved, c.heading), 0.45f * speed * c.deflection);
        EXPECT_LT(engine::Magnitude(moved - c.heading * engine::Dot(moved, c.heading)), 1e-2f);
        // After 25 steps of 0.2-per-step turning the body faces its heading.
        EXPECT_GT(engine::Dot(s.Body().Rotation() * engine::axis::Forward, c.heading), 0.999f);
    }
}

TEST_F(PlayerSteering, LiftingTheFingerStopsTheBodyAtOnce) {
    SteeringSession s(data.Path());
    s.PressToStart();
    s.DragBy({0, 90});
    s.Step(30);
    auto& meter = s.ComponentAt<TazuLabs::SpeedCalculatorBasedOnMovement>("Player");
    float measured = 0;
    for (int i = 0; i < 30; ++i) {
        s.Step();
        measured += meter.Speed();
    }
    // Frames of 1/60 s hold 0 or 1 physics steps of 0.02 s: on average the body covers its speed.
    EXPECT_NEAR(measured / 30, 7.5f, 0.4f);
    ASSERT_GT(engine::Magnitude(Horizontal(s.Body().Velocity())), 7.0f);

    s.Lift();
    EXPECT_FALSE(s.Movement().IsSteering());
    EXPECT_EQ(Horizontal(s.Body().Velocity()), engine::Vector3(0));
    EXPECT_EQ(s.Body().AngularVelocity(), engine::Vector3(0));
    const engine::Vector3 at = s.Body().Position();
    s.Step(30);
    EXPECT_NEAR(engine::Distance(Horizontal(s.Body().Position()), Horizontal(at)), 0.0f, 1e-3f);
}

TEST_F(PlayerSteering, ALevelLoadPutsTheBodyBackAtTheStartFacingForwardAtRest) {
    SteeringSession s(data.Path());
    const engine::Vector3 start = s.Body().Position();
    s.PressToStart();
    s.DragBy({90, 30});
    s.Step(40);
    ASSERT_GT(engine::Distance(s.Body().Position(), start), 2.0f);
    s.Levels().LoadCurrentLevel();
    EXPECT_EQ(s.Body().Position(), start);
    EXPECT_EQ(s.Body().Velocity(), engine::Vector3(0));
    EXPECT_NEAR(engine::Angle(s.Body().Rotation(), engine::QuaternionIdentity()), 0.0f, 1e-3f);
}

TEST_F(PlayerSteering, RunawaySpeedIsReportedAndStoppedAndABodyBelowTheGroundComesBack) {
    SteeringSession s(data.Path());
    s.Step(5);
    engine::LogCapture log;
    struct Case {
        float speed;
        bool reported, stopped;
    };
    const Case cases[] = {{40, true, true}, {30, true, false}, {29, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        log.Clear();
        s.Body().SetVelocity({0, 0, c.speed});
        s.Step(1, 0.02f); // exactly one physics step, the guard first
        const std::string text = "Velocity is too high: " + std::to_string(static_cast<int>(c.speed));
        EXPECT_EQ(log.Has(engine::LogLevel::Error, text), c.reported);
        EXPECT_EQ(log.Count(engine::LogLevel::Error), c.reported ? 1u : 0u);
        if (c.stopped)
            EXPECT_LT(engine::Magnitude(s.Body().Velocity()), 1.0f);
        else
            EXPECT_GT(s.Body().Velocity().z, 25.0f);
        s.Body().SetVelocity(engine::Vector3(0));
        s.Step(2);
    }

    // Slowly through the floor: back to the last spot above it.
    s.Levels().LoadCurrentLevel();
    s.Step(5);
    const engine::Vector3 safe = s.Body().Position();
    ASSERT_GE(safe.y, 0.0f);
    s.Body().SetPosition({safe.x, -2.0f, safe.z});
    s.Step(1, 0.02f);
    EXPECT_GE(s.Body().Position().y, 0.0f);
    EXPECT_NEAR(s.Body().Position().y, safe.y, 0.05f);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

TEST_F(PlayerSteering, NoDragTakesThePlayerOffTheLevel) {
    // The first level's ground spans x -7..7 and z -7.5..57.5; the player starts at z 0, facing the finish.
    const engine::Vector2 drags[] = {{0, -90}, {-90, -90}, {90, -90}, {-90, 0}, {90, 0}, {-90, 40}};
    engine::LogCapture log;
    for (const engine::Vector2 drag : drags) {
        SCOPED_TRACE(testing::Message() << "drag " << drag.x << "," << drag.y);
        SteeringSession s(data.Path());
        s.PressToStart();
        s.DragBy(drag);
        float lowest = 10, minZ = 100, maxAbsX = 0;
        for (int frame = 0; frame < 240; ++frame) { // four seconds against the edge
            s.Step();
            const engine::Vector3 p = s.Body().Position();
            lowest = std::min(lowest, p.y);
            minZ = std::min(minZ, p.z);
            maxAbsX = std::max(maxAbsX, std::abs(p.x));
        }
        EXPECT_GT(lowest, 0.9f);
        EXPECT_GT(minZ, -7.5f);
        EXPECT_LT(maxAbsX, 7.0f);
    }
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

TEST_F(PlayerSteering, AFallOverAnEdgeComesBackToGroundNotToTheAirAboveTheVoid) {
    SteeringSession s(data.Path());
    s.Step(5);
    // Past the back wall, over nothing: every spot of the fall has its centre above the floor level.
    s.Body().SetPosition({0, 1, -9});
    s.Body().SetVelocity({0, 0, -2});
    for (int frame = 0; frame < 120 && s.Body().Position().z < -8; ++frame)
        s.Step();
    const engine::Vector3 p = s.Body().Position();
    EXPECT_GT(p.z, -7.5f) << "back on the ground, not over the void";
    EXPECT_GT(p.y, 0.5f);
    s.Step(60);
    EXPECT_GT(s.Body().Position().y, 0.5f) << "and it stays there";
}

} // namespace
