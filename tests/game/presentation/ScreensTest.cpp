// Screen components: the vibration toggle and its saved state, result panels, progress bars and the
// red border, on the real game scene where it has them and on small fixtures where it does not.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <optional>

#include "game/presentation/InGameLinearAbstractProgressBar.h"
#include "game/presentation/InGameRadialAbstractProgressBar.h"
#include "game/presentation/LevelProgressController.h"
#include "game/presentation/ScreenWrongActionFeedback.h"
#include "game/presentation/StoreNotice.h"
#include "game/presentation/VibrationManager.h"
#include "game/presentation/ViewManager.h"
#include "game/support/GameScene.h"
#include "game/support/GameSession.h"
#include "game/support/SetField.h"

using namespace spine_test;

namespace {

int StoredVibration(const std::filesystem::path& folder) {
    // Read back from the file itself: close the store and open it again.
    engine::PlayerPrefs::Close();
    EXPECT_TRUE(engine::PlayerPrefs::Open(folder));
    return engine::PlayerPrefs::GetInt(VibrationManager::IsVibrationOn, -1);
}

TEST(Vibration, FirstLaunchIsOnAndTheToggleSavesItsState) {
    TempFolder data("vibration");
    {
        GameSession s(data.Path());
        s.Step();
        EXPECT_TRUE(s.ComponentAt<engine::Toggle>("UI/HUD/Vibration").IsOn());
        EXPECT_TRUE(s.IsActive("UI/HUD/Vibration/On"));
        EXPECT_FALSE(s.IsActive("UI/HUD/Vibration/Off"));
        EXPECT_TRUE(engine::Haptics::IsEnabled());
        EXPECT_EQ(StoredVibration(data.Path()), 1);
        EXPECT_EQ(engine::Haptics::PulseCount(), 0); // setting the toggle at start plays nothing

        s.Tap("UI/HUD/Vibration"); // a finger on the toggle (also the first touch: frames are early)
        EXPECT_FALSE(s.ComponentAt<engine::Toggle>("UI/HUD/Vibration").IsOn());
        EXPECT_FALSE(s.IsActive("UI/HUD/Vibration/On"));
        EXPECT_TRUE(s.IsActive("UI/HUD/Vibration/Off"));
        EXPECT_FALSE(engine::Haptics::IsEnabled());
        EXPECT_EQ(StoredVibration(data.Path()), 0);
        VibrationManager::ClearFrameGate();
        VibrationManager::Haptic(engine::HapticPreset::HeavyImpact);
        EXPECT_EQ(engine::Haptics::PulseCount(), 0); // silenced while off
    }
    GameSession again(data.Path());
    again.Step();
    EXPECT_FALSE(again.ComponentAt<engine::Toggle>("UI/HUD/Vibration").IsOn());
    EXPECT_TRUE(again.IsActive("UI/HUD/Vibration/Off"));
    EXPECT_FALSE(engine::Haptics::IsEnabled());

    again.Tap("UI/HUD/Vibration"); // back on: one medium pulse for the flip
    EXPECT_TRUE(engine::Haptics::IsEnabled());
    ASSERT_EQ(engine::Haptics::PulseCount(), 1);
    EXPECT_EQ(engine::Haptics::LastPulse()->preset, engine::HapticPreset::MediumImpact);
    EXPECT_EQ(StoredVibration(data.Path()), 1);
}

TEST(Vibration, AtMostOnePulseStartsPerFrame) {
    TempFolder data("gate");
    GameSession s(data.Path());
    s.Step();
    engine::Haptics::ResetRecord();
    VibrationManager::Haptic(engine::HapticPreset::LightImpact);
    VibrationManager::Haptic(engine::HapticPreset::RigidImpact);
    VibrationManager::TransientHaptic(0.5f, 0.5f);
    EXPECT_EQ(engine::Haptics::PulseCount(), 1);
    EXPECT_EQ(engine::Haptics::LastPulse()->preset, engine::HapticPreset::LightImpact);
    s.Step(); // the scene's VibrationManager opens the gate after the frame's updates
    VibrationManager::TransientHaptic(0.5f, 0.8f);
    EXPECT_EQ(engine::Haptics::PulseCount(), 2);
    EXPECT_EQ(engine::Haptics::LastPulse()->kind, engine::HapticPulse::Kind::Emphasis);
}

TEST(ResultPanels, LevelUpHidesAShowingGameOverAndKillCountsPopIn) {
    TempFolder data("panels");
    GameSession s(data.Path());
    s.StartByTouch();
    for (int i = 0; i < 3; ++i)
        s.Game().AddKilledEnemy();
    s.Ui().ShowGameOver();
    s.Step(10);
    ASSERT_TRUE(s.IsActive("UI/Game Over"));
    s.Ui().ShowLevelUp();
    EXPECT_FALSE(s.IsActive("UI/Game Over"));
    EXPECT_TRUE(s.IsActive("UI/Level Up"));
    EXPECT_EQ(s.TextAt("UI/Level Up/Kills/Text"), "x3");
    engine::Transform& pop = s.Object("UI/Level Up/Kills").transform();
    EXPECT_FLOAT_EQ(pop.LocalScale().x, 0);
    s.Step(1, 0.29f);
    EXPECT_FLOAT_EQ(pop.LocalScale().x, 0); // waits 0.3 s
    s.Step(2, 0.3f);                        // (frames are at most 1/3 s long)
    EXPECT_NEAR(pop.LocalScale().x, 1.2f, 1e-4f);
}

TEST(Border, ShowWithoutHideStaysAtIntensityTimesMaximum) {
    TempFolder data("border");
    GameSession s(data.Path());
    s.Step();
    auto& border = *ScreenWrongActionFeedback::Instance();
    border.SetBorderMaxAlpha(0.4f);
    border.Show(0.5f, -1);
    s.Step(20, 0.05f);
    EXPECT_NEAR(border.BorderAlpha(), 0.2f, 1e-5f);
    border.SetBorderMaxAlpha(3); // kept within 0..1
    EXPECT_FLOAT_EQ(border.BorderMaxAlpha(), 1);
    border.Show(2, 0.2f); // intensity clamped; hidden after 0.2 s
    s.Step(1, 0.1f);
    EXPECT_NEAR(border.BorderAlpha(), 1.0f, 1e-5f);
    s.Step(1, 0.15f);
    EXPECT_NEAR(border.BorderAlpha(), 1.0f, 1e-5f);
    s.Step(10, 0.05f);
    EXPECT_NEAR(border.BorderAlpha(), 0.0f, 1e-5f);
}

TEST(Ground, EachRunPicksAListedColourAndPutsTheSharedMaterialBack) {
    TempFolder data("ground");
    std::shared_ptr<engine::Material> material;
    engine::Color authored;
    {
        GameSession s(data.Path());
        material = engine::AssetDatabase::Main().Load<engine::Material>(
            "levels/ground_material.json"); // the scene's
        authored = material->GetColor();
        engine::Random::InitState(7);
        s.Step();
        const std::vector<engine::Color> listed{{0.788f, 0.718f, 0.612f},
                                                {0.647f, 0.784f, 0.631f},
                                                {0.718f, 0.769f, 0.851f},
                                                {0.851f, 0.722f, 0.690f}};
        const engine::Color now = material->GetColor();
        EXPECT_EQ(s.ComponentAt<ViewManager>("Game").Ground(), material.get());
        EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const engine::Color& c) {
            return std::fabs(c.r - now.r) < 0.01f && std::fabs(c.g - now.g) < 0.01f &&
                   std::fabs(c.b - now.b) < 0.01f;
        }));
        material->SetColor({1, 0, 1, 1}); // whatever it shows during the run
    }
    EXPECT_EQ(material->GetColor(), authored); // the run's change does not outlive it
}

// A small scene holding the bars on their own.
class Bars : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterEverything();
        engine::Time::Reset();
        engine::Scene::SetCurrent(&scene);
    }
    void TearDown() override { engine::Scene::SetCurrent(nullptr); }
    engine::Slider& MakeSlider(const char* name, engine::Transform& parent, float value) {
        auto& slider = scene.CreateObject(name, &parent).AddComponent<engine::Slider>();
        slider.SetValue(value);
        return slider;
    }
    void Advance(float seconds) {
        for (float t = 0; t < seconds - 1e-6f; t += 0.01f)
            loop.Step(0.01f);
    }
    GameScene scene;
    engine::FrameLoop loop{scene};
};

TEST_F(Bars, TwoLayerLossJumpsTheFrontAndTrailsTheBackAfterTheDelay) {
    engine::GameObject& root = scene.CreateObject("Bar");
    root.SetActive(false); // fields first, creation when activated
    engine::Slider& back = MakeSlider("Back", root.transform(), 1);
    engine::Slider& front = MakeSlider("Front", root.transform(), 1);
    auto& bar = root.AddComponent<TazuLabs::InGameLinearAbstractProgressBar>();
    SetRef(bar, "_backSlider", back);
    SetRef(bar, "_frontSlider", front);
    root.SetActive(true);
    bar.SetValueImmediately(1);

    bar.SetValue(0.7f);
    EXPECT_FLOAT_EQ(front.Value(), 0.7f);
    EXPECT_FLOAT_EQ(bar.GetValue(), 0.7f);
    Advance(0.39f);
    EXPECT_FLOAT_EQ(back.Value(), 1.0f); // waits 0.4 s
    Advance(0.16f);                      // 0.15 s into the 0.3 s fall at 1 unit/s
    EXPECT_NEAR(back.Value(), 0.85f, 0.011f);
    Advance(0.2f);
    EXPECT_FLOAT_EQ(back.Value(), 0.7f);

    // A gain: the back jumps, the front follows after the delay.
    bar.SetValue(0.9f);
    EXPECT_FLOAT_EQ(back.Value(), 0.9f);
    EXPECT_FLOAT_EQ(front.Value(), 0.7f);
    Advance(0.7f);
    EXPECT_FLOAT_EQ(front.Value(), 0.9f);
    bar.SetValue(1.7f); // clamped
    EXPECT_FLOAT_EQ(bar.GetValue(), 1.0f);

    // A new loss while the back trails replaces its animation.
    bar.SetValueImmediately(1);
    bar.SetValue(0.5f);
    Advance(0.5f);
    bar.SetValue(0.2f);
    EXPECT_FLOAT_EQ(front.Value(), 0.2f);
    Advance(1.5f);
    EXPECT_FLOAT_EQ(back.Value(), 0.2f);
}

TEST_F(Bars, OneLayerModeAnimatesTheFrontOnlyAndHidesTheBack) {
    engine::GameObject& root = scene.CreateObject("Bar");
    root.SetActive(false);
    engine::Slider& back = MakeSlider("Back", root.transform(), 1);
    engine::Slider& front = MakeSlider("Front", root.transform(), 1);
    auto& bar = root.AddComponent<TazuLabs::InGameLinearAbstractProgressBar>();
    SetRef(bar, "_backSlider", back);
    SetRef(bar, "_frontSlider", front);
    SetFlag(bar, "_useOneLayer", true);
    SetFlag(bar, "_hideAtStart", true);
    root.SetActive(true);
    EXPECT_FALSE(root.ActiveSelf()); // hidden at creation
    EXPECT_FALSE(back.gameObject().ActiveSelf());
    bar.Show();
    EXPECT_TRUE(root.ActiveSelf());
    bar.SetValueImmediately(1);
    bar.SetValue(0.5f);
    EXPECT_FLOAT_EQ(front.Value(), 1.0f); // no jump, no delay
    Advance(0.25f);
    EXPECT_NEAR(front.Value(), 0.75f, 0.011f);
    Advance(0.3f);
    EXPECT_FLOAT_EQ(front.Value(), 0.5f);
    bar.Hide(false);
    Advance(0.35f);
    EXPECT_FALSE(root.ActiveSelf());
    EXPECT_FLOAT_EQ(root.transform().LocalScale().x, 0);
}

TEST_F(Bars, RadialArcIsTheMissingAngleOfTheValue) {
    engine::GameObject& go = scene.CreateObject("Ring");
    go.SetActive(false);
    auto& sprite = go.AddComponent<engine::SpriteRenderer>();
    auto& ring = go.AddComponent<TazuLabs::InGameRadialAbstractProgressBar>();
    SetRef(ring, "_progressBar", sprite);
    go.SetActive(true);
    ring.SetValueImmediately(0.25f);
    EXPECT_FLOAT_EQ(sprite.GetMaterial().GetFloat("_Arc2"), 270);
    ring.SetValue(1); // 270 degrees at 360 per second
    Advance(0.5f);
    EXPECT_NEAR(ring.Arc(), 90, 4);
    Advance(0.3f);
    EXPECT_FLOAT_EQ(ring.Arc(), 0);
    ring.Reset();
    EXPECT_FLOAT_EQ(ring.Arc(), 360);
}

TEST_F(Bars, LevelProgressSlidesOverHalfASecondReusingItsTween) {
    engine::GameObject& go = scene.CreateObject("Progress");
    engine::Slider& slider = MakeSlider("Slider", go.transform(), 0);
    go.SetActive(false);
    auto& progress = go.AddComponent<LevelProgressController>();
    SetRef(progress, "_levelSlider", slider);
    go.SetActive(true);
    progress.SetProgress(0.4f, false);
    EXPECT_FLOAT_EQ(progress.GetProgress(), 0.4f);
    progress.SetProgress(1.0f, true);
    Advance(0.5f);
    EXPECT_FLOAT_EQ(slider.Value(), 1.0f);
    progress.SetProgress(0.2f, true); // the kept tween plays again from the current value
    Advance(0.25f);
    EXPECT_GT(slider.Value(), 0.2f);
    EXPECT_LT(slider.Value(), 1.0f);
    Advance(0.3f);
    EXPECT_FLOAT_EQ(slider.Value(), 0.2f);
    progress.Reset();
    EXPECT_FLOAT_EQ(progress.GetProgress(), 0);
}

// A store that had to be replaced says so on screen for a few seconds, besides the terminal.
TEST(StoreNoticeOnScreen, LostProgressIsShownThenGoes) {
    struct Case {
        const char* name;
        std::optional<std::string> storeBytes; // none: no store file yet
        bool shown;
    } cases[] = {
        {"first launch", std::nullopt, false},
        {"random bytes", std::string(4096, 'x'), true},
        {"emptied to 0 bytes", std::string(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder data("notice");
        if (c.storeBytes)
            std::ofstream(data.Path() / engine::PlayerPrefs::FileName, std::ios::binary) << *c.storeBytes;
        engine::LogCapture log;
        GameSession s(data.Path());
        s.Step();
        EXPECT_EQ(s.IsActive("UI/Notice"), c.shown);
        EXPECT_EQ(log.Count(engine::LogLevel::Error) > 0, c.shown) << "the terminal says it too";
        if (!c.shown) continue;
        EXPECT_EQ(s.TextAt("UI/Notice/Text"), StoreNotice::ProgressLostText);
        s.Step(6 * 60);
        EXPECT_FALSE(s.IsActive("UI/Notice"));
    }
}

// A write that fails during play (no file may grow: a full disk) is shown while it keeps failing and
// goes once a retry gets through.
TEST(StoreNoticeOnScreen, AFailingWriteIsShownUntilARetrySucceeds) {
    TempFolder data("notice-full");
    GameSession s(data.Path());
    s.Step(6 * 60);
    ASSERT_FALSE(s.IsActive("UI/Notice"));
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit full = old;
    full.rlim_cur = 1;
    setrlimit(RLIMIT_FSIZE, &full);
    engine::PlayerPrefs::SetInt("CurrentLevel", 1);
    {
        engine::LogCapture log;
        EXPECT_FALSE(engine::PlayerPrefs::Save());
    }
    setrlimit(RLIMIT_FSIZE, &old);
    s.Step();
    EXPECT_TRUE(s.IsActive("UI/Notice"));
    EXPECT_EQ(s.TextAt("UI/Notice/Text"), StoreNotice::SaveFailedText);
    EXPECT_TRUE(engine::PlayerPrefs::Save()); // the retry: room again
    s.Step();
    EXPECT_FALSE(s.IsActive("UI/Notice"));
}

} // namespace
