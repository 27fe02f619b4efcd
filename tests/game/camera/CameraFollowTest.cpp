// The camera rig: bounds and dead-zone rules, and on the real game scene the glide after the
// look-ahead point, the clamp at the level's ends and the swing behind the player on a win.
#include <gtest/gtest.h>

#include "game/presentation/CameraAspectRatioScaler.h"
#include "game/presentation/CameraDeadZoneHandler.h"
#include "game/presentation/CameraPositionModifierInBounds.h"
#include "game/presentation/ShakeableTransform.h"
#include "game/presentation/SimpleCameraFollower.h"
#include "game/steering/SteeringSession.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"

using namespace spine_test;

namespace {

TEST(CameraBoundsRules, AFootprintWiderThanTheWorldPinsThatAxisToTheWorldsCentre) {
    const Bounds world{{3, 0, 20}, {20, 0, 60}};
    const Bounds camera{{0, 0, 0}, {26, 0.1f, 23}};
    const Bounds allowed = CameraPositionModifierInBounds::DeltaBounds(world, camera);
    for (float x : {-40.0f, 0.0f, 3.0f, 12.5f, 40.0f})
        EXPECT_FLOAT_EQ(allowed.ClosestPoint({x, 0, 20}).x, 3.0f) << x;
    // Along z the world is deeper than the footprint: 37 units of travel, centred on the world.
    EXPECT_FLOAT_EQ(allowed.ClosestPoint({0, 0, -100}).z, 20 - 18.5f);
    EXPECT_FLOAT_EQ(allowed.ClosestPoint({0, 0, 100}).z, 20 + 18.5f);
    EXPECT_FLOAT_EQ(allowed.ClosestPoint({0, 0, 25}).z, 25.0f);
}

TEST(CameraBoundsRules, TheDeadZoneIgnoresSmallMovesAndPassesOnlyTheExcess) {
    const Bounds zone{{0, 0, 0}, {4, 10, 4}};
    struct Case {
        engine::Vector3 target, expected;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 0}},  // inside: no movement asked
        {{2, 0, -2}, {0, 0, 0}}, // on the faces counts as inside
        {{3, 0, 0}, {1, 0, 0}},  // 1 unit past the face
        {{-5, 0, 0.5f}, {-3, 0, 0}}, {{0, 0, 4}, {0, 0, 2}},
    };
    for (const Case& c : cases) {
        const engine::Vector3 p = CameraDeadZoneHandler::Modify(zone, c.target);
        EXPECT_NEAR(engine::Distance(p, c.expected), 0.0f, 1e-5f) << c.target.x << "," << c.target.z;
    }
}

class CameraFollow : public ::testing::Test {
protected:
    TempFolder data{"camera"};
};

engine::Transform& Rig() {
    return *engine::Camera::Main()->transform().Parent();
}

TEST_F(CameraFollow, TheRigGlidesAfterThePlayerWithinTheLevel) {
    SteeringSession s(data.Path());
    // At rest the rig settles 14 behind the look-ahead point, 3 ahead of the player, less the dead
    // zone's half depth: where the designer put the camera.
    s.Step(60);
    EXPECT_NEAR(Rig().Position().z, 3 - 14 - 0.5f, 0.05f);
    EXPECT_NEAR(Rig().Position().z, -11.0f, 0.6f);
    EXPECT_NEAR(Rig().Position().y, 16.0f, 1e-3f);

    // Two seconds up the track: the rig trails the look-ahead point by its offset, the smoothing's
    // lag (speed x 0.2 s) and the dead zone's half depth.
    s.PressToStart();
    s.DragBy({0, 90});
    s.Step(120);
    const float playerZ = s.Body().Position().z;
    ASSERT_GT(playerZ, 10.0f);
    EXPECT_NEAR(Rig().Position().z, playerZ + 3 - 14 - (7.5f * 0.2f + 0.5f), 0.3f);
    EXPECT_NEAR(Rig().Position().y, 16.0f, 1e-3f);
    EXPECT_NEAR(Rig().Position().x, 0.0f, 0.5f);

    // Behind the start the view would leave the level: the rig stops where its footprint still fits.
    s.Lift();
    s.Body().SetPosition({0, 1, -7});
    s.Step(60);
    // The world box starts 12 behind the start and the footprint is 23.1 deep.
    EXPECT_NEAR(Rig().Position().z, -12 + 23.094f / 2 - 14, 0.05f);
    // Sideways the level (14) is barely wider than the view (13): the rig keeps near the middle.
    s.Body().SetPosition({6, 1, 10});
    s.Step(60);
    EXPECT_NEAR(Rig().Position().x, (14 - 23.094f * 540 / 960) / 2, 0.01f);
}

TEST_F(CameraFollow, AWinSwingsTheRigBehindThePlayerAndTheNextLoadRestoresIt) {
    SteeringSession s(data.Path());
    s.StartByTouch();
    s.Step(30); // past the follower's half-second start
    const engine::Quaternion designed = Rig().Rotation();
    const float finish = s.Detector().FinishZ();
    s.MovePlayerToZ(finish + 1);
    s.Step();
    ASSERT_FALSE(s.Game().IsGameStarted());
    s.Step(75); // the one-second move and a margin
    const engine::Vector3 target = s.Object("Camera Target").transform().Position();
    EXPECT_NEAR(Rig().Position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(Rig().Position().y, 4.0f, 1e-3f);
    EXPECT_NEAR(Rig().Position().z, target.z - 8, 0.2f);
    const engine::Vector3 toLook =
        engine::Normalized(engine::Vector3(0, target.y + 1, target.z) - Rig().Position());
    EXPECT_GT(engine::Dot(Rig().Forward(), toLook), 0.999f);

    // The result panel's controls leave the player and the captive in view.
    const engine::Camera& camera = *engine::Camera::Main();
    for (const char* who : {"Player", "Finish Line/Girl"}) {
        const engine::Vector3 at = camera.WorldToScreenPoint(s.Object(who).transform().Position());
        for (const char* control : {"UI/Level Up/Next Button", "UI/Level Up/Title", "UI/Level Up/Kills"}) {
            engine::Vector3 c[4];
            s.ComponentAt<engine::RectTransform>(control).GetWorldCorners(c);
            const bool covered =
                at.x > c[0].x - 20 && at.x < c[2].x + 20 && at.y > c[0].y - 40 && at.y < c[2].y + 40;
            EXPECT_FALSE(covered) << control << " covers " << who;
        }
    }

    engine::Input::FeedPointerDown(s.ScreenCentre("UI/Level Up/Next Button"));
    s.Step();
    engine::Input::FeedPointerUp(engine::Input::PointerPosition());
    s.Step(); // the click: the next level loads and play starts
    EXPECT_TRUE(s.Game().IsGameStarted());
    EXPECT_NEAR(engine::Angle(Rig().Rotation(), designed), 0.0f, 0.01f);
    // Play runs at once, so the camera is behind the player at once: no glide from the win spot.
    for (int frame = 0; frame < 30; ++frame) {
        const engine::Vector3 v = camera.WorldToViewportPoint(s.Body().Position());
        EXPECT_TRUE(v.x > 0.2f && v.x < 0.8f && v.y > 0.2f && v.y < 0.8f)
            << "frame " << frame << ": " << v.x << ", " << v.y;
        EXPECT_NEAR(Rig().Position().y, 16.0f, 0.05f) << "frame " << frame;
        s.Step();
    }
    s.Step(60);
    // Back at the start view, from ahead this time: the dead zone leaves it within half a unit.
    EXPECT_NEAR(Rig().Position().z, -11.0f, 0.52f);
    EXPECT_NEAR(Rig().Position().y, 16.0f, 1e-3f);
    EXPECT_NEAR(Rig().Position().x, 0.0f, 1e-3f);
}

TEST_F(CameraFollow, TraumaShakesTheCameraAndDecaysAtTheRecoverySpeed) {
    SteeringSession s(data.Path());
    s.Step(3);
    ASSERT_NE(CameraShakeProvider::Instance(), nullptr);
    ShakeableTransform& shake = *CameraShakeProvider::Instance()->GetShakeableTransform();
    // The shake moves the camera's parent: the camera's own local position is the aspect scaler's.
    engine::Transform& camera = shake.transform();
    ASSERT_EQ(engine::Camera::Main()->transform().Parent(), &shake.transform());
    EXPECT_EQ(camera.LocalPosition(), engine::Vector3(0)); // no trauma, no shake

    shake.AddMiddleTrauma();
    EXPECT_FLOAT_EQ(shake.Strength(), 0.36f);
    s.Step(1, 0.1f);
    EXPECT_GT(engine::Magnitude(camera.LocalPosition()), 0.01f);
    EXPECT_NEAR(shake.trauma, 0.45f, 1e-5f);
    s.Step(3, 0.1f); // 0.4 s in all
    EXPECT_EQ(shake.trauma, 0.0f);
    s.Step();
    EXPECT_EQ(camera.LocalPosition(), engine::Vector3(0));
    EXPECT_NEAR(engine::Angle(camera.LocalRotation(), engine::QuaternionIdentity()), 0.0f, 1e-3f);

    shake.AddBigTrauma();
    shake.AddSmallTrauma();
    EXPECT_EQ(shake.trauma, 1.0f); // kept within 0..1
    shake.InduceStress(-5);
    EXPECT_EQ(shake.trauma, 0.0f);
}

TEST(AspectScaler, OtherScreenShapesMoveTheCameraAlongItsOwnAxes) {
    const int width = engine::Screen::Width(), height = engine::Screen::Height();
    struct Case {
        int width, height;
        engine::Vector2 reference;
        float k; // 1 - (reference width / height) / aspect
    };
    const Case cases[] = {
        {540, 960, {540, 960}, 0.0f},                    // the designed shape: where the designer put it
        {450, 975, {540, 960}, 1 - 0.5625f * 975 / 450}, // narrower: back along the view
        {960, 540, {540, 960}, 1 - 0.5625f * 540 / 960}, // landscape: forward
        {450, 975, {0, 0}, 0.0f},                        // no reference: left alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        engine::Screen::SetSize(c.width, c.height);
        engine::Scene scene;
        engine::Scene::SetCurrent(&scene);
        engine::GameObject& rig = scene.CreateObject("Rig");
        rig.transform().SetEulerAngles({52, 0, 0});
        engine::GameObject& go = scene.CreateObject("Main Camera", &rig.transform());
        go.SetTag("MainCamera");
        go.transform().SetLocalPosition({1, 2, 3});
        go.transform().SetLocalEulerAngles({0, 90, 0}); // looks along the rig's +x
        go.AddComponent<engine::Camera>();
        auto& scaler = go.AddComponent<CameraAspectRatioScaler>();
        scaler.Setup(c.reference, engine::Vector3(0.5f, 2, 10));
        scaler.Apply();
        EXPECT_NEAR(scaler.ScaleFor(engine::Screen::Width() / static_cast<float>(engine::Screen::Height())),
                    c.k, 1e-5f);
        // Own forward is the rig's +x, own right the rig's -z, own up the rig's +y.
        const engine::Vector3 expected = engine::Vector3(1, 2, 3) + c.k * engine::Vector3(10, 2, -0.5f);
        const engine::Vector3 at = go.transform().LocalPosition();
        EXPECT_NEAR(at.x, expected.x, 1e-4f);
        EXPECT_NEAR(at.y, expected.y, 1e-4f);
        EXPECT_NEAR(at.z, expected.z, 1e-4f);
        engine::Scene::SetCurrent(nullptr);
    }
    engine::Screen::SetSize(width, height);
}

// A tall phone sees about as much of the track's width beside the player as the designed screen does
// (without the scaler it saw a fifth less and lost the side walls); landscape zooms in on the track.
TEST_F(CameraFollow, TheTrackFillsTallPhonesAndLandscapeAlike) {
    const int width = engine::Screen::Width(), height = engine::Screen::Height();
    auto trackShare = [this](int w, int h) {
        engine::Screen::SetSize(w, h);
        SteeringSession s(data.Path());
        s.Step(40); // the rig has settled behind the player
        const engine::Camera& camera = *engine::Camera::Main();
        const float z = s.Body().Position().z;
        return camera.WorldToViewportPoint({7, 0, z}).x - camera.WorldToViewportPoint({-7, 0, z}).x;
    };
    const float designed = trackShare(540, 960);
    EXPECT_NEAR(trackShare(450, 975), designed, 0.08f);
    EXPECT_NEAR(trackShare(1080, 2400), designed, 0.12f);
    EXPECT_GT(trackShare(960, 540), 0.75f) << "not a strip in the middle";
    engine::Screen::SetSize(width, height);
}

} // namespace
