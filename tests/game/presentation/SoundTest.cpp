// The synthesiser's sounds, the saved sound switch, and that each happening of the game asks for its
// sound (headless: nothing is heard, the requests are recorded).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/enemies/Bullet.h"
#include "game/enemies/BulletHitHandler.h"
#include "game/enemies/Catchable.h"
#include "game/enemies/EnemyKilledDetector.h"
#include "game/enemies/Gun.h"
#include "game/presentation/SoundManager.h"
#include "game/presentation/SoundSynth.h"
#include "game/support/GameSession.h"
#include "platform/assets/Instantiate.h"
#include "platform/audio/Audio.h"

using namespace spine_test;

namespace {

// Checks the game's sounds at two levels: the samples the synthesiser renders, and the names of
// the sounds the running game requests. The synthesiser tests measure length, peak and pitch
// directly on 16-bit samples. The game tests start a session on a temporary folder, cause
// something by touch, movement or a raised event, and compare the recorded requests in order. That
// record and the mute flag are global, so the fixture resets both around each test, while the
// saved switch travels between sessions through the shared folder.
constexpr int Rate = engine::Audio::SampleRate;

TEST(SoundSynth, EveryEffectIsShortLoudEnoughNeverClipsAndStartsAndEndsSilent) {
    std::vector<std::string> names;
    std::vector<SoundSynth::Sound> sounds = SoundSynth::Effects();
    // Appended last, which is why "music" closes the list of names compared at the end.
    sounds.push_back(SoundSynth::MusicLoop());
    for (const SoundSynth::Sound& sound : sounds) {
        SCOPED_TRACE(sound.name);
        names.push_back(sound.name);
        const std::vector<std::int16_t> samples = SoundSynth::Render(sound, Rate);
        // Stops here on an empty result, since front() and back() below are undefined for an empty
        // vector.
        ASSERT_FALSE(samples.empty());
        // One sample per time step, so the sample count over the rate is the length in seconds.
        const float seconds = static_cast<float>(samples.size()) / Rate;
        if (sound.name == "music") {
            EXPECT_NEAR(seconds, 9.6f, 1e-3f);
        } else {
            EXPECT_LT(seconds, 1.0f) << "effects are short";
        }
        int peak = 0;
        for (std::int16_t s : samples)
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 3000) << "audible";
        // 0.8 * 32767 is 26213.6, cut to 26213; the 1 allows for rounding, so the highest peak
        // accepted is 26214.
        EXPECT_LE(peak, static_cast<int>(0.8f * 32767) + 1) << "headroom, no clipping";
        // No click at either end (and the loop joins without one).
        EXPECT_LT(std::abs(samples.front()), 400);
        EXPECT_LT(std::abs(samples.back()), 400);
        // Rendering again has to give identical samples, so any noise in a sound must come from a
        // fixed seed.
        EXPECT_EQ(samples, SoundSynth::Render(sound, Rate)) << "the same every run";
    }
    EXPECT_EQ(names, (std::vector<std::string>{"grab", "throw", "shot", "hit", "kill", "win", "loss", "click",
                                               "music"}));
}

TEST(SoundSynth, NotesMixAtTheirTimesAndGlideInPitch) {
    // One 0.1 s sine at 1 kHz after 0.2 s of silence: zero crossings count the pitch.
    SoundSynth::Sound s{
        "probe", {{0.2f, 0.1f, SoundSynth::Wave::Sine, 1000, 1000, 0.5f, 0.001f, 0.001f}}, 0.4f};
    const auto samples = SoundSynth::Render(s, Rate);
    // The length asked for is 0.4 s although the note ends at 0.3 s, so the silent tail is
    // rendered too. The check also guards the indexing below.
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(0.4f * Rate));
    const auto at = [&](float t) { return static_cast<std::size_t>(t * Rate); };
    EXPECT_TRUE(std::all_of(samples.begin(), samples.begin() + static_cast<long>(at(0.2f)),
                            [](std::int16_t v) { return v == 0; }));
    int crossings = 0;
    // The window stays 5 ms inside the note at each end, clear of its fades. It begins well past
    // index 0, so samples[i - 1] is valid.
    for (std::size_t i = at(0.205f); i < at(0.295f); ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    EXPECT_NEAR(crossings, 180, 4); // 2 per cycle over 90 ms at 1 kHz
    // Half of full scale is about 16383, so this ties the note's 0.5 to the peak actually
    // rendered.
    EXPECT_NEAR(std::abs(*std::max_element(samples.begin(), samples.end())), 0.5f * 32767, 200);
}

class GameSounds : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Audio::SetMuted(false);
        engine::Audio::ResetRecord();
    }
    // One test mutes the sound on its way, so the global flag is put back for whatever runs next.
    void TearDown() override {
        engine::Audio::SetMuted(false);
        engine::Audio::ResetRecord();
    }
    static std::vector<std::string> Asked() { return engine::Audio::Requests(); }
    // Ignores order and other requests, for places where only the presence of one sound matters.
    static bool WasAsked(const std::string& name) {
        const auto& r = engine::Audio::Requests();
        return std::find(r.begin(), r.end(), name) != r.end();
    }
    // Made anew for each test but outliving the sessions inside it, so a second session reads what
    // the first one saved.
    TempFolder data{"sound"};
};

TEST_F(GameSounds, HeadlessRunsAreSilentButTheMusicLoopsAndAWinAndALossSound) {
    GameSession s(data.Path());
    s.Step();
    EXPECT_FALSE(engine::Audio::IsDeviceOpen()) << "headless: no audio output is opened";
    EXPECT_EQ(engine::Audio::Music(), "music");
    s.StartByTouch();
    // The music is already playing here, so it is reported by Music() and not among the requests.
    EXPECT_TRUE(Asked().empty()) << "starting play is quiet";
    // Two units past the finish line, which wins the level on the next frame.
    s.MovePlayerToZ(s.Detector().FinishZ() + 2);
    s.Step();
    EXPECT_EQ(Asked(), std::vector<std::string>{"win"});
    s.Tap("UI/Level Up/Next Button");
    EXPECT_EQ(Asked(), (std::vector<std::string>{"win", "click"}));
    // Clears "win" and "click" so that the loss can be compared as the only entry.
    engine::Audio::ResetRecord();
    s.Health().TakeDamage(1000);
    s.Step(10);
    EXPECT_EQ(Asked(), std::vector<std::string>{"loss"});
    s.Tap("UI/Game Over/Replay Button");
    EXPECT_TRUE(WasAsked("click"));
}

TEST_F(GameSounds, EnemiesSoundTheirGrabThrowShotHitAndKill) {
    GameSession s(data.Path());
    s.Step(2);
    auto prefab = engine::AssetDatabase::Main().LoadPrefab("prefabs/enemy.json");
    // Placed under the current level's instance, as a level's own enemies are. It arrives after
    // the level has loaded, hence the call to WatchEnemies by hand.
    engine::GameObject& enemy = engine::Instantiate(s.Scene(), *prefab, {0, 1, 6}, engine::Euler(0, 180, 0),
                                                    &s.Levels().CurrentLevelInstance()->transform());
    s.Step();
    auto& sounds = s.ComponentAt<SoundManager>("UI");
    sounds.WatchEnemies(); // what a level load does for the level's enemies
    sounds.WatchEnemies(); // twice: still one sound per happening
    // The events are raised directly, so the test depends on the sound wiring and not on physics,
    // aiming or timing.
    enemy.GetComponent<Catchable>()->CaughtEvent.Raise();
    enemy.GetComponent<Catchable>()->ThrowEvent.Raise();
    enemy.GetComponent<Gun>()->ShootEvent.Raise();
    enemy.GetComponent<EnemyKilledDetector>()->KilledEvent.Raise();
    EXPECT_EQ(Asked(), (std::vector<std::string>{"grab", "throw", "shot", "kill"}));
    // The player's own hit handler reports bullets that strike it.
    engine::Audio::ResetRecord();
    auto* hits = s.ThePlayer().gameObject().GetComponent<BulletHitHandler>();
    ASSERT_NE(hits, nullptr);
    auto bulletPrefab = engine::AssetDatabase::Main().LoadPrefab("prefabs/bullet.json");
    engine::GameObject& bullet =
        engine::Instantiate(s.Scene(), *bulletPrefab, {0, 1, 3}, engine::QuaternionIdentity());
    ASSERT_NE(bullet.GetComponent<Bullet>(), nullptr);
    // The event passes the bullet by reference, so a real one is created and checked for null
    // first.
    hits->BulletHitEvent.Raise(*bullet.GetComponent<Bullet>(), "Player");
    EXPECT_EQ(Asked(), std::vector<std::string>{"hit"});
}

TEST_F(GameSounds, TheSoundSwitchIsSavedBesideVibrationAndSilencesEverything) {
    {
        GameSession s(data.Path());
        s.Step();
        // The fallback of -1 tells a switch that was never stored from one stored as 0 (off) or 1
        // (on).
        EXPECT_EQ(engine::PlayerPrefs::GetInt(SoundManager::IsSoundOn, -1), 1) << "on at first launch";
        EXPECT_TRUE(s.IsActive("UI/HUD/Sound/On"));
        s.Tap("UI/HUD/Sound");
        EXPECT_FALSE(s.ComponentAt<engine::Toggle>("UI/HUD/Sound").IsOn());
        EXPECT_TRUE(s.IsActive("UI/HUD/Sound/Off"));
        EXPECT_TRUE(engine::Audio::IsMuted());
        EXPECT_FALSE(s.Game().IsGameStarted()) << "the toggle took the press";
        s.StartByTouch();
        s.MovePlayerToZ(s.Detector().FinishZ() + 2);
        s.Step();
        // The list has been empty since SetUp, so this also shows that switching the sound off
        // leaves no "click".
        EXPECT_TRUE(Asked().empty()) << "muted: the win is silent";
    }
    // The first session has ended with its block, so the muted state found here comes from the
    // saved setting.
    GameSession again(data.Path());
    again.Step();
    EXPECT_EQ(engine::PlayerPrefs::GetInt(SoundManager::IsSoundOn, -1), 0);
    EXPECT_TRUE(engine::Audio::IsMuted());
    EXPECT_TRUE(again.IsActive("UI/HUD/Sound/Off"));
    again.Tap("UI/HUD/Sound");
    EXPECT_FALSE(engine::Audio::IsMuted());
    // The click follows the unmuting; switching on is heard while switching off is not.
    EXPECT_EQ(Asked(), std::vector<std::string>{"click"});
    again.Tap("UI/HUD/Vibration"); // the other toggle clicks too
    EXPECT_EQ(Asked(), (std::vector<std::string>{"click", "click"}));
}

// The shooting range has the same switch, reading and writing the same saved setting, and its
// enemies' shots sound.
TEST_F(GameSounds, TheRangeSoundsItsEnemiesAndSharesTheSavedSwitch) {
    {
        GameSession s(data.Path());
        s.Step();
        s.Tap("UI/HUD/Sound"); // off in the game
    }
    // Another scene on the same folder, so it starts with the switch the game session left off.
    GameSession range(data.Path(), "scenes/range.json");
    range.Step(2);
    EXPECT_TRUE(engine::Audio::IsMuted());
    EXPECT_TRUE(range.IsActive("UI/Sound/Off"));
    range.Tap("UI/Sound");
    EXPECT_FALSE(engine::Audio::IsMuted());
    EXPECT_FALSE(range.Game().IsGameStarted()) << "the switch took the press";
    // Drops the request made by switching the sound on, leaving the shot alone in the record.
    engine::Audio::ResetRecord();
    // The test does not call WatchEnemies here, so the range has to have connected its enemies by
    // itself.
    range.Scene().FindObjectOfType<Gun>()->ShootEvent.Raise();
    EXPECT_EQ(Asked(), std::vector<std::string>{"shot"});
}

} // namespace
