// The player's input on the real game scene: the pointer reader's events and camera-plane positions,
// the input handler's forwarding only while a level is played, and the joystick's reset.
#include <gtest/gtest.h>

#include <cmath>

#include "game/steering/SteeringSession.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"

using namespace spine_test;

namespace {

class PlayerInput : public ::testing::Test {
protected:
    TempFolder data{"input"};
};

// Records the events of a reader or handler as text lines.
struct Recorder {
    std::vector<std::string> lines;
    std::vector<engine::Connection> connections;
    void Watch(engine::Event<engine::Vector3>& event, std::string name) {
        connections.push_back(event.Connect([this, name](engine::Vector3) { lines.push_back(name); }));
    }
};

TEST_F(PlayerInput, AHeldFingerGivesOneTapAMovePerFrameAndOneRelease) {
    SteeringSession s(data.Path());
    s.Step(3);
    Recorder r;
    r.Watch(s.Mouse().MouseTapEvent, "tap");
    r.Watch(s.Mouse().MouseMoveEvent, "move");
    r.Watch(s.Mouse().MouseReleaseEvent, "release");

    engine::Input::FeedPointerDown({100, 100});
    s.Step();
    s.Step(); // held still: still a move
    engine::Input::FeedPointerMove({120, 160});
    s.Step();
    engine::Input::FeedPointerUp({120, 160});
    s.Step();
    s.Step(3); // nothing while the pointer is up
    EXPECT_EQ(r.lines, (std::vector<std::string>{"tap", "move", "move", "release"}));

    // A disabled reader raises nothing.
    r.lines.clear();
    s.Mouse().IsInputEnabled = false;
    engine::Input::FeedPointerDown({100, 100});
    s.Step(2);
    engine::Input::FeedPointerUp({100, 100});
    s.Step();
    EXPECT_TRUE(r.lines.empty());
}

TEST_F(PlayerInput, PositionsAreOnThePlane20UnitsAheadInTheCamerasOwnAxes) {
    SteeringSession s(data.Path());
    s.Step();
    const engine::Camera& camera = *engine::Camera::Main();
    const float halfHeight = 20.0f * std::tan(camera.FieldOfView() * 0.5f * engine::Deg2Rad);
    const float halfWidth = halfHeight * camera.Aspect();
    const float w = static_cast<float>(engine::Screen::Width()),
                h = static_cast<float>(engine::Screen::Height());
    struct Case {
        engine::Vector2 screen;
        engine::Vector3 expected;
    };
    // The camera looks down at the level at a slant: camera-plane z is up the screen, not world z.
    const Case cases[] = {
        {{w / 2, h / 2}, {0, 0, 0}},
        {{w / 2, h}, {0, 0, halfHeight}},
        {{w, h / 2}, {halfWidth, 0, 0}},
        {{0, 0}, {-halfWidth, 0, -halfHeight}},
    };
    for (const Case& c : cases) {
        const engine::Vector3 p = s.Mouse().ConvertMousePositionToCameraSpace(c.screen);
        EXPECT_NEAR(p.x, c.expected.x, 1e-3f) << c.screen.x << "," << c.screen.y;
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_NEAR(p.z, c.expected.z, 1e-3f) << c.screen.x << "," << c.screen.y;
    }
    // The event carries the converted position of the pointer.
    engine::Vector3 tapped(99);
    auto c = s.Mouse().MouseTapEvent.Connect([&](engine::Vector3 p) { tapped = p; });
    engine::Input::FeedPointerDown({w / 2, h});
    s.Step();
    EXPECT_NEAR(tapped.z, halfHeight, 1e-3f);
    EXPECT_NEAR(tapped.x, 0.0f, 1e-3f);
}

TEST_F(PlayerInput, PressesAndReleasesReachSubscribersOnlyWhileALevelIsPlayed) {
    SteeringSession s(data.Path());
    Recorder r;
    r.Watch(s.Handler().MouseTapEvent, "tap");
    r.Watch(s.Handler().MouseReleaseEvent, "release");

    // On the tutorial screen.
    s.Step(5);
    engine::Input::FeedPointerDown({270, 300});
    s.Step(3);
    engine::Input::FeedPointerUp({270, 300});
    s.Step();
    EXPECT_TRUE(r.lines.empty());
    EXPECT_FALSE(s.Game().IsGameStarted());

    // The touch that starts play is already a press of the level.
    s.PressToStart();
    ASSERT_TRUE(s.Game().IsGameStarted());
    EXPECT_EQ(r.lines, std::vector<std::string>{"tap"});
    EXPECT_TRUE(s.Movement().IsSteering());

    // The level is won while the finger is down: its release is dropped and steering goes idle.
    s.MovePlayerToZ(s.Detector().FinishZ() + 5);
    s.Step();
    ASSERT_FALSE(s.Game().IsGameStarted());
    s.Lift();
    EXPECT_EQ(r.lines, std::vector<std::string>{"tap"});
    const engine::Vector3 at = s.Body().Position();
    // Low on the screen, clear of the result panel's button.
    engine::Input::FeedPointerDown({270, 100});
    s.Step();
    engine::Input::FeedPointerMove({270, 190});
    s.Step(10);
    EXPECT_NEAR(s.Body().Position().z, at.z, 1e-3f); // a finger on the result screen moves nothing
    s.Lift();
    EXPECT_EQ(r.lines, std::vector<std::string>{"tap"});
}

TEST_F(PlayerInput, TheJoystickIsCentredAfterALevelLoad) {
    SteeringSession s(data.Path());
    s.PressToStart();
    s.DragBy({60, 80}); // 100 px: past the rim
    const engine::Vector2 d = s.Handler().Direction();
    EXPECT_NEAR(d.x, 0.6f, 1e-4f);
    EXPECT_NEAR(d.y, 0.8f, 1e-4f);

    // The level is lost with the joystick deflected; the replay loads the level again.
    s.Health().TakeDamage(1000);
    s.Levels().LoadCurrentLevel();
    EXPECT_EQ(s.Handler().Direction(), engine::Vector2(0));
    EXPECT_EQ(s.Stick().HandleAnchoredPosition(), engine::Vector2(0));
    s.Step(2); // the finger still down does not deflect it again
    EXPECT_EQ(s.Handler().Direction(), engine::Vector2(0));
}

// A press that a HUD control takes is the control's alone: it neither starts the level on the start
// screen nor steers during play.
TEST_F(PlayerInput, APressOnAHudControlNeverReachesTheGame) {
    SteeringSession s(data.Path());
    s.StepToFrame(GameManager::FirstTouchFrame + 5);
    s.Tap("UI/HUD/Vibration");
    EXPECT_FALSE(s.ComponentAt<engine::Toggle>("UI/HUD/Vibration").IsOn()) << "the toggle took it";
    EXPECT_FALSE(s.Game().IsGameStarted());
    EXPECT_TRUE(s.IsActive("UI/Tutorial"));

    s.PressToStart();
    s.Lift();
    ASSERT_TRUE(s.Game().IsGameStarted());
    const engine::Vector3 start = s.Body().Position();
    // A finger down on the toggle, then dragged across the screen and held.
    const engine::Vector2 toggle = s.ScreenCentre("UI/HUD/Vibration");
    engine::Input::FeedPointerDown(toggle);
    s.Step();
    engine::Input::FeedPointerMove(toggle + engine::Vector2(-200, -300));
    s.Step(30);
    EXPECT_FALSE(s.Movement().IsSteering());
    EXPECT_FALSE(s.Stick().IsDragging());
    EXPECT_LT(engine::Distance(s.Body().Position(), start), 0.05f);
    engine::Input::FeedPointerUp(engine::Input::PointerPosition());
    s.Step();
}

// The finger that steered through the finish lets go of the joystick, so its ring is not drawn over
// the result panel while the finger stays down.
TEST_F(PlayerInput, TheJoystickLetsGoWhenTheLevelEnds) {
    SteeringSession s(data.Path());
    s.PressToStart();
    s.DragBy({0, 90});
    ASSERT_TRUE(s.Stick().IsDragging());
    s.MovePlayerToZ(s.Detector().FinishZ() + 1);
    s.Step(5);
    ASSERT_FALSE(s.Game().IsGameStarted()) << "the finish line was crossed";
    EXPECT_FALSE(s.Stick().IsDragging());
    EXPECT_EQ(s.Stick().Direction(), engine::Vector2(0));
}

} // namespace
