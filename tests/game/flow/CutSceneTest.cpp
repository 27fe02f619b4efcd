// The first-launch camera flight: on the real game scene with the real store in a temporary data
// folder (plays once, saved, replayed after a quit mid-flight, touches ignored while it runs), and the
// flight's geometry on a small scene with straight splines.
#include <gtest/gtest.h>

#include "game/flow/CutSceneAnimationController.h"
#include "game/flow/CutSceneController.h"
#include "game/presentation/SimpleCameraFollower.h"
#include "game/support/GameScene.h"
#include "game/support/GameSession.h"
#include "library/serialization/Serializer.h"
#include "platform/core/Log.h"
#include "platform/spline/Spline.h"

using namespace spine_test;

namespace {

constexpr const char* RecordKey = "CutSceneController";
// The initial delay and the flight, at 60 frames a second, and a few frames more.
constexpr int FlightFrames = 6 * 60 + 5;

std::string SavedRecord(const std::filesystem::path& folder) {
    EXPECT_TRUE(engine::PlayerPrefs::Open(folder));
    std::string record = engine::PlayerPrefs::GetString(RecordKey, "(none)");
    engine::PlayerPrefs::Close();
    return record;
}

class CutSceneFlow : public ::testing::Test {
protected:
    static CutSceneController& Controller(GameSession& s) {
        return s.ComponentAt<CutSceneController>("Cut Scene");
    }
    static bool HiddenForTheFlight(GameSession& s) {
        return !s.IsActive("UI/HUD") && !s.IsActive("UI/Tutorial") && !s.IsActive("UI/Radars") &&
               !s.ComponentAt<SimpleCameraFollower>("Camera Rig").Enabled();
    }
    static bool ShownForPlay(GameSession& s) {
        return s.IsActive("UI/HUD") && s.IsActive("UI/Tutorial") && s.IsActive("UI/Radars") &&
               s.ComponentAt<SimpleCameraFollower>("Camera Rig").Enabled();
    }
    TempFolder data{"cutscene"};
};

TEST_F(CutSceneFlow, TheFirstLaunchFliesOnceSavesTrueAndHandsTheCameraBackWithoutAJump) {
    {
        engine::LogCapture log;
        GameSession s(data.Path(), "scenes/game.json", CutScene::Play);
        s.Step();
        CutSceneController& cut = Controller(s);
        EXPECT_TRUE(cut.IsPlaying());
        EXPECT_TRUE(HiddenForTheFlight(s));
        engine::Transform& rig = s.Object("Camera Rig").transform();
        auto& follow = s.ComponentAt<engine::Spline>("Cut Scene/Follow Spline");
        EXPECT_LT(engine::Distance(rig.Position(), follow.GetPoint(1)), 1e-3f)
            << "the flight starts at the end";

        s.Step(3 * 60);
        EXPECT_TRUE(cut.IsPlaying());
        EXPECT_TRUE(HiddenForTheFlight(s));
        s.Step(FlightFrames - 3 * 60);
        EXPECT_FALSE(cut.IsPlaying());
        EXPECT_TRUE(cut.IsShown());
        EXPECT_TRUE(ShownForPlay(s));
        EXPECT_EQ(engine::PlayerPrefs::GetString(RecordKey), "_isShown!True;");
        // The flight ends where the follower holds the camera for play, turned as it is for play.
        const auto& follower = s.ComponentAt<SimpleCameraFollower>("Camera Rig");
        EXPECT_LT(engine::Distance(rig.Position(), follower.MoveToPosition()), 0.05f);
        EXPECT_LT(engine::Angle(rig.Rotation(), engine::Euler({52, 0, 0})), 0.5f);
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
    }
    EXPECT_EQ(SavedRecord(data.Path()), "_isShown!True;");

    // The second launch on the same folder: nothing plays, and a touch after frame 30 starts play.
    GameSession s(data.Path(), "scenes/game.json", CutScene::Play);
    s.Step();
    EXPECT_TRUE(Controller(s).IsLoaded());
    EXPECT_TRUE(Controller(s).IsShown());
    EXPECT_FALSE(Controller(s).IsPlaying());
    EXPECT_TRUE(ShownForPlay(s));
    s.StartByTouch();
    EXPECT_TRUE(s.Game().IsGameStarted());
}

TEST_F(CutSceneFlow, AQuitDuringTheFlightSavesNothingAndTheNextLaunchFliesAgain) {
    {
        GameSession s(data.Path(), "scenes/game.json", CutScene::Play);
        s.Step(4 * 60);
        EXPECT_TRUE(Controller(s).IsPlaying());
    }
    EXPECT_EQ(SavedRecord(data.Path()), "(none)");
    GameSession s(data.Path(), "scenes/game.json", CutScene::Play);
    s.Step();
    EXPECT_TRUE(Controller(s).IsPlaying());
    EXPECT_TRUE(HiddenForTheFlight(s));
}

TEST_F(CutSceneFlow, TouchesDuringTheFlightDoNotStartPlayNorDoesAFingerHeldThroughItsEnd) {
    GameSession s(data.Path(), "scenes/game.json", CutScene::Play);
    EventLog log;
    log.Watch(s);
    s.StepToFrame(60);
    engine::Input::FeedPointerDown({270, 300}); // a tap in the flight
    s.Step(5);
    engine::Input::FeedPointerUp({270, 300});
    s.Step(100);
    engine::Input::FeedPointerDown({270, 300}); // held from the flight on, past its end
    s.StepToFrame(FlightFrames + 30);
    EXPECT_FALSE(Controller(s).IsPlaying());
    EXPECT_FALSE(s.Game().IsGameStarted());
    EXPECT_EQ(log.Count("Start(0)"), 0);
    engine::Input::FeedPointerUp({270, 300});
    s.Step();
    EXPECT_FALSE(s.Game().IsGameStarted());
    engine::Input::FeedPointerDown({270, 300}); // a new touch after the flight starts play
    s.Step();
    EXPECT_TRUE(s.Game().IsGameStarted());
    EXPECT_EQ(log.Count("Start(0)"), 1);
}

TEST_F(CutSceneFlow, ADamagedRecordIsReportedKeptAsideAndTheFlightPlays) {
    ASSERT_TRUE(engine::PlayerPrefs::Open(data.Path()));
    engine::PlayerPrefs::SetString(RecordKey, "_isShown!maybe;");
    ASSERT_TRUE(engine::PlayerPrefs::Save());
    engine::PlayerPrefs::Close();
    engine::LogCapture log;
    GameSession s(data.Path(), "scenes/game.json", CutScene::Play);
    s.Step();
    EXPECT_TRUE(Controller(s).IsPlaying());
    EXPECT_TRUE(log.HasFragment(engine::LogLevel::Error, RecordKey)) << "the error names the record";
    s.Step(FlightFrames);
    EXPECT_EQ(engine::PlayerPrefs::GetString(RecordKey), "_isShown!True;");
    const std::string aside =
        std::string(RecordKey) + std::string(TazuLabs::Serialization::Serializer::UnreadableRecordSuffix);
    EXPECT_EQ(engine::PlayerPrefs::GetString(aside), "_isShown!maybe;");
}

// A camera, a straight follow spline 20 long at height 10 along +z, and a straight look-at line 5 to
// the right along +z on the ground.
class Flight : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterEverything();
        engine::Time::Reset();
        engine::Scene::SetCurrent(&scene);
        auto asset = engine::AssetDatabase::Main().SceneFromText("flight", R"({"objects": [
            {"name": "Camera"},
            {"name": "Follow", "components": [{"type": "Spline", "_points": [[0, 10, 0], [0, 10, 2], [0, 10, 20]]}]},
            {"name": "Look", "components": [{"type": "Spline", "_points": [[5, 0, 0], [5, 0, 40]]}]},
            {"name": "Flight", "components": [{"type": "CutSceneAnimationController", "_cameraTransform": "Camera",
              "_followSpline": "Follow", "_lookAtSpline": "Look", "_offsetRange": {"min": 2, "max": 6},
              "_duration": 2, "_initialDelay": 0.5}]}]})");
        engine::LoadScene(scene, *asset);
        flight = scene.Find("Flight")->GetComponent<CutSceneAnimationController>();
        camera = &scene.Find("Camera")->transform();
    }
    void TearDown() override { engine::Scene::SetCurrent(nullptr); }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i)
            loop.Step(0.01f);
    }
    // Where the camera looks: its forward direction.
    static engine::Vector3 LookDirection(const engine::Vector3& from, const engine::Vector3& to) {
        return engine::Normalized(to - from);
    }

    GameScene scene;
    engine::FrameLoop loop{scene};
    CutSceneAnimationController* flight = nullptr;
    engine::Transform* camera = nullptr;
};

TEST_F(Flight, AFollowRangeOfHalfIsTheMiddleOfTheFollowSplineLookingAheadByTheMiddleOffset) {
    flight->SetFollowRange(0.5f);
    // Halfway along the curve's length, not at its middle control point.
    EXPECT_LT(engine::Distance(camera->Position(), {0, 10, 10}), 1e-3f);
    // Looking at the look-at line's point closest to 4 ahead (the offset range's middle): (5, 0, 14).
    EXPECT_LT(engine::Distance(camera->Forward(), LookDirection({0, 10, 10}, {5, 0, 14})), 1e-3f);

    flight->SetFollowRange(1);
    EXPECT_LT(engine::Distance(camera->Position(), {0, 10, 20}), 1e-3f);
    EXPECT_LT(engine::Distance(camera->Forward(), LookDirection({0, 10, 20}, {5, 0, 26})), 1e-3f);
}

TEST_F(Flight, PlayWaitsAtTheEndThenFliesToTheStartAndSaysWhenItIsDone) {
    int finished = 0;
    const engine::Connection c = flight->AnimationFinishedEvent.Connect([&] { ++finished; });
    flight->Play();
    EXPECT_FLOAT_EQ(flight->FollowRange(), 1);
    Step(45); // inside the initial delay
    EXPECT_FLOAT_EQ(flight->FollowRange(), 1);
    EXPECT_LT(engine::Distance(camera->Position(), {0, 10, 20}), 1e-3f);
    Step(105); // half the flight: the sine ease is halfway too
    EXPECT_NEAR(flight->FollowRange(), 0.5f, 0.01f);
    EXPECT_TRUE(flight->IsPlaying());
    EXPECT_EQ(finished, 0);
    Step(110);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(flight->IsPlaying());
    EXPECT_FLOAT_EQ(flight->FollowRange(), 0);
    EXPECT_LT(engine::Distance(camera->Position(), {0, 10, 0}), 1e-3f);

    // Playing again restarts from the end; a flight stopped by a new Play() does not report its end.
    flight->Play();
    Step(100);
    flight->Play();
    Step(260);
    EXPECT_EQ(finished, 2);
}

} // namespace
