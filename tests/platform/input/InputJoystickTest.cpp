/*
 * Feeds scripted pointer events to the static Input state and checks what the game, a UI layer and
 * a Joystick component read from it. Fed events wait until Input::BeginFrame turns them into down,
 * held and up flags, so the steps run in the order feed, begin the frame, read. The joystick tests
 * either call its pointer handlers directly or feed Input and let FrameLoop::Step carry the event
 * through. Input is shared between tests, so each one starts from Input::Reset, in its body or in
 * SetUp.
 */
#include <gtest/gtest.h>

#include "platform/app/FrameLoop.h"
#include "platform/input/Input.h"
#include "platform/input/Joystick.h"

using namespace engine;

namespace {

struct Frame {
    bool down, held, up;
};

Frame Sample() {
    return {Input::PointerDown(), Input::PointerHeld(), Input::PointerUp()};
}

TEST(Input, PressHoldReleaseGiveOneDownThenHeldThenOneUp) {
    Input::Reset();
    Input::FeedPointerDown({10, 20});
    Input::BeginFrame();
    Frame f = Sample();
    EXPECT_TRUE(f.down && f.held && !f.up);
    EXPECT_EQ(Input::PointerPosition(), Vector2(10, 20));
    Input::FeedPointerMove({15, 25});
    Input::BeginFrame();
    f = Sample();
    EXPECT_TRUE(!f.down && f.held && !f.up);
    EXPECT_EQ(Input::PointerPosition(), Vector2(15, 25));
    Input::FeedPointerUp({15, 25});
    Input::BeginFrame();
    f = Sample();
    EXPECT_TRUE(!f.down && !f.held && f.up);
    Input::BeginFrame();
    f = Sample();
    EXPECT_TRUE(!f.down && !f.held && !f.up);
}

// Both events arrive before the first BeginFrame, so the release has to wait a frame. Code that
// polls once per frame then sees the press and the release in turn, with held already false on the
// second.
TEST(Input, TapWithinOneFrameStillShowsDownThenUp) {
    Input::Reset();
    Input::FeedPointerDown({1, 1});
    Input::FeedPointerUp({1, 1});
    Input::BeginFrame();
    EXPECT_TRUE(Input::PointerDown());
    Input::BeginFrame();
    EXPECT_TRUE(Input::PointerUp());
    EXPECT_FALSE(Input::PointerHeld());
}

TEST(Input, APressALayerTakesIsHiddenFromTheGameForItsWholeLength) {
    Input::Reset();
    // A layer over the game that owns the left half of the screen.
    const Input::CaptureId id = Input::AddPressCapture([](Vector2 p) { return p.x < 100; });
    struct Step {
        void (*feed)(Vector2);
        Vector2 at;
        Frame game, ui;
        bool captured;
    };
    // The rows run in order and build on each other. The press at x 50 is below 100 and is
    // captured, and it stays captured when the move takes it to x 300. The press at 200 belongs to
    // the game, and so does its release at 20: only the point of the press decides.
    const Step steps[] = {
        {&Input::FeedPointerDown, {50, 50}, {false, false, false}, {true, true, false}, true},
        {&Input::FeedPointerMove, {300, 50}, {false, false, false}, {false, true, false}, true},
        {&Input::FeedPointerUp, {300, 50}, {false, false, false}, {false, false, true}, true},
        {&Input::FeedPointerDown, {200, 50}, {true, true, false}, {true, true, false}, false},
        {&Input::FeedPointerUp, {20, 50}, {false, false, true}, {false, false, true}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.at.x);
        step.feed(step.at);
        Input::BeginFrame();
        const Frame game = Sample();
        EXPECT_EQ(game.down, step.game.down);
        EXPECT_EQ(game.held, step.game.held);
        EXPECT_EQ(game.up, step.game.up);
        EXPECT_EQ(Input::UiPointerDown(), step.ui.down);
        EXPECT_EQ(Input::UiPointerHeld(), step.ui.held);
        EXPECT_EQ(Input::UiPointerUp(), step.ui.up);
        EXPECT_EQ(Input::PressCaptured(), step.captured);
    }
    Input::RemovePressCapture(id);
    Input::FeedPointerDown({50, 50});
    Input::BeginFrame();
    EXPECT_TRUE(Input::PointerDown()) << "a removed capture takes nothing";
    // The last press is never released, so the shared state is cleared before another test runs.
    Input::Reset();
}

class JoystickTest : public ::testing::Test {
protected:
    void SetUp() override {
        Input::Reset();
        joystick = &scene.CreateObject("Joystick").AddComponent<Joystick>();
        loop.Step(1 / 60.0f);
    }
    Scene scene;
    // Declared after scene, because members are built in declaration order and the loop takes the
    // scene.
    FrameLoop loop{scene};
    Joystick* joystick = nullptr;
};

TEST_F(JoystickTest, DirectionStaysInUnitDiscWithDeadZone) {
    joystick->SetDeadZone(0.2f);
    const float r = joystick->BackgroundRadius();
    // Offsets are multiples of the background radius, so the cases hold for any joystick size. The
    // dead zone cuts but does not rescale: half the radius reads 0.5, not (0.5 - 0.2) / 0.8.
    struct Case {
        Vector2 offset;
        Vector2 expected;
    } cases[] = {
        {{0, 0}, {0, 0}},
        {{0.1f * r, 0}, {0, 0}}, // inside the dead zone
        {{0.5f * r, 0}, {0.5f, 0}},
        {{0, -3 * r}, {0, -1}}, // past the rim: length 1
        {{r, r}, {0.70710677f, 0.70710677f}},
    };
    for (const auto& c : cases) {
        joystick->OnPointerDown({200, 300});
        joystick->OnDrag(Vector2(200, 300) + c.offset);
        const Vector2 d = joystick->Direction();
        EXPECT_NEAR(d.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(d.y, c.expected.y, 1e-4f);
        EXPECT_LE(Magnitude(d), 1.0f + 1e-5f);
        joystick->OnPointerUp();
    }
}

TEST_F(JoystickTest, AxisRestrictionSnappingAndReset) {
    const float r = joystick->BackgroundRadius();
    joystick->SetAxisOptions(AxisOptions::Horizontal);
    joystick->OnPointerDown({100, 100});
    joystick->OnDrag({100 + 0.4f * r, 100 + 0.9f * r});
    EXPECT_NEAR(joystick->Direction().y, 0.0f, 1e-6f);
    EXPECT_NEAR(joystick->Direction().x, 0.4f, 1e-4f);
    // No drag follows, so the snap has to act on the position already held: 0.4 becomes exactly 1.
    joystick->SetSnap(true, false);
    EXPECT_EQ(joystick->Direction().x, 1.0f);
    joystick->Reset();
    EXPECT_EQ(joystick->Direction(), Vector2(0));
    EXPECT_EQ(joystick->HandleAnchoredPosition(), Vector2(0));
}

TEST_F(JoystickTest, FollowsThePrimaryPointerThroughFrames) {
    const float r = joystick->BackgroundRadius();
    Input::FeedPointerDown({300, 300});
    loop.Step(1 / 60.0f);
    // Direction is measured from the point of the press, so a move of one radius along y reads as
    // 1.
    Input::FeedPointerMove({300, 300 + r});
    loop.Step(1 / 60.0f);
    EXPECT_NEAR(joystick->Direction().y, 1.0f, 1e-4f);
    Input::FeedPointerUp({300, 300 + r});
    loop.Step(1 / 60.0f);
    EXPECT_EQ(joystick->Direction(), Vector2(0));
}

} // namespace
