// Record and replay: sessions recorded in-process (as the game's main records them) and replayed from
// their files, on one worker thread and on all of them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Recording.h"
#include "app/Replay.h"
#include "app/Startup.h"
#include "game/enemies/Catchable.h"
#include "game/enemies/EnemyKilledDetector.h"
#include "game/flow/GameComponents.h"
#include "game/flow/LevelData.h"
#include "game/flow/MainPlayerProvider.h"
#include "game/player/CatchAndThrowController.h"
#include "game/player/Player.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"

namespace fs = std::filesystem;

namespace {

// Without the environment variable, the path is relative to the working directory the tests are
// started in.
fs::path Assets() {
    const char* assets = std::getenv("SR_ASSETS_DIR");
    return assets ? assets : "assets";
}

// Calling it again with the same name in one process empties the same folder, so every recording
// starts without the saves of the one before.
fs::path Fresh(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / (name + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A rough player: a finger down after the tutorial frames, steering at the nearest enemy it can grab;
// holding one, it walks on for a while (the held gun fires) and lifts the finger to throw it, then
// puts the finger down again. Enough to see enemies, bullets, grabs, throws and kills.
class RoughPlayer {
public:
    // Must be called once before each step with rising frame numbers, because _held and _liftedAt
    // carry over from call to call. What it feeds depends only on the frame and the state of the
    // scene.
    void BeforeFrame(int frame) {
        constexpr int Start = 40;
        const engine::Vector2 press(270, 200);
        if (frame < Start) return;
        // The finger goes down at frame 40 and again on the frame right after each lift. Lifted at
        // 300, for example, it is back down at 301.
        if (frame == Start || _liftedAt == frame - 1) {
            engine::Input::FeedPointerDown(press);
            return;
        }
        const Player* player =
            MainPlayerProvider::Instance() ? MainPlayerProvider::Instance()->GetPlayer() : nullptr;
        if (!player) return;
        const CatchAndThrowController* hands = player->GetCatchAndThrowController();
        const engine::Vector3 at = player->transform().Position();
        // Ten units straight ahead along z. This stays the aim while an enemy is held or when none
        // is free in range.
        engine::Vector3 aim = at + engine::Vector3(0, 0, 10);
        // Counts frames of holding in a row and falls back to 0 as soon as the hands are empty.
        // The throw comes on the 121st such frame, about two seconds at 60 frames per second.
        _held = hands && hands->IsHolding() ? _held + 1 : 0;
        if (_held > 120) {
            // Lifting where the finger already is adds no last movement to the throw.
            engine::Input::FeedPointerUp(engine::Input::PointerPosition());
            _liftedAt = frame;
            _held = 0;
            return;
        }
        if (_held == 0)
            if (const Catchable* enemy = NearestFree(at)) aim = enemy->transform().Position();
        engine::Vector3 d = aim - at;
        // Only the direction on the ground counts, so a height difference must not shorten the
        // steering.
        d.y = 0;
        d = engine::Normalized(d);
        // The finger is placed 90 units from the press point towards the aim, with world z mapped
        // to screen y. An aim straight ahead puts it at (270, 290).
        engine::Input::FeedPointerMove(press + engine::Vector2(d.x, d.z) * 90.0f);
    }

private:
    // Gives null when no enemy is in range, and the caller then keeps its aim ahead. Enemies that
    // are caught, thrown, killed or being destroyed are passed over, as they can no longer be
    // grabbed.
    static const Catchable* NearestFree(engine::Vector3 at) {
        const Catchable* best = nullptr;
        // The starting value doubles as the range limit: an enemy 30 units away or further is
        // never chosen.
        float bestDistance = 30;
        for (const Catchable* c : engine::Scene::Current()->FindObjectsOfType<Catchable>()) {
            const auto* killed = c->GetComponent<EnemyKilledDetector>();
            if (c->IsCaught() || c->IsThrown() || (killed && killed->IsKilled()) || c->IsDestroying())
                continue;
            if (const float d = engine::Distance(c->transform().Position(), at); d < bestDistance)
                best = c, bestDistance = d;
        }
        return best;
    }
    int _held = 0;
    // Lies before any real frame, so nothing counts as just lifted until the first throw.
    int _liftedAt = -10;
};

// Records `frames` frames of the rough player on the level at `levelIndex` into `file` and reads the
// file back.
Recording Record(const fs::path& file, int levelIndex, int frames) {
    AppOptions o;
    o.headless = true;
    o.assetsDir = Assets();
    o.dataDir = Fresh("shieldrun-record-data-");
    o.dataDirGiven = true;
    o.seed = 77;
    o.skipCutScene = true; // play from the first touch, like the tools
    // The level is chosen through the saved preferences, as for a returning player. They must be
    // saved and closed before StartGame so that the game finds them in its data folder.
    EXPECT_TRUE(engine::PlayerPrefs::Open(o.dataDir));
    engine::PlayerPrefs::SetInt("TLCheckpointLoadedOnce", 1); // keeps the saved level
    engine::PlayerPrefs::SetInt("CurrentLevel", levelIndex);
    EXPECT_TRUE(engine::PlayerPrefs::Save());
    engine::PlayerPrefs::Close();
    // One process makes several recordings, and static time or input left over from the last would
    // leak into this one.
    engine::Time::Reset();
    engine::Input::Reset();
    engine::Time::UseManualRealtime(true);
    SessionRecording session;
    std::string error;
    EXPECT_TRUE(session.Open(file, error)) << error;
    // The order matters: the session is opened before its store hook goes into the start, and it
    // is attached only once the game exists.
    auto game = StartGame(o, error, session.StoreHook(o));
    EXPECT_TRUE(game) << error;
    Recording recording;
    // The failure is already reported. The empty recording lets the caller's own checks fail in
    // turn.
    if (!game) return recording;
    session.Attach();
    // Created before the first step so that it is there for the whole run. Its outcome is read
    // below, before the game stops.
    const OutcomeWatcher watcher;
    engine::RenderSystem::InstallNull(game->scene);
    RoughPlayer player;
    for (int frame = 0; frame < frames; ++frame) {
        // Input comes before the step, so it belongs to the frame about to run. The first press is
        // therefore recorded with frame 40.
        player.BeforeFrame(frame);
        session.Step(*game, o.frameTime);
    }
    // Finish takes the scene, so it has to come before StopGame.
    EXPECT_TRUE(session.Finish(watcher.Outcome(frames), game->scene, error)) << error;
    StopGame(*game);
    game.reset();
    // The data folder is gone before any replay starts, so a replay cannot lean on it and needs
    // the saved values from the recording.
    fs::remove_all(o.dataDir);
    EXPECT_TRUE(ReadRecording(file, recording, error)) << error;
    EXPECT_NE(recording.end.outcome.state, "waiting") << "the recorded run must have played";
    return recording;
}

// Replays the recording held in memory; "run.jsonl" is only the name passed along. This lets a
// test alter a recording and replay it without writing a file.
ReplayReport Replayed(const Recording& r, int threads) {
    return Replay(r, "run.jsonl", ReplaySettings{Assets(), threads});
}

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetConsoleMinimum(engine::LogLevel::Error);
        _folder = Fresh("shieldrun-replay-test-");
    }
    void TearDown() override {
        fs::remove_all(_folder);
        engine::Log::SetConsoleMinimum(engine::LogLevel::Info);
    }
    fs::path _folder;
};

// A level where, within eight seconds, guards see the player and shoot, and one is grabbed, carried
// and thrown to its death.
TEST_F(ReplayTest, ARecordedRunMatchesHashForHashOnOneAndOnAllThreads) {
    // 480 frames with a check every 60 give the 8 checks expected below.
    const Recording recorded = Record(_folder / "run.jsonl", 7, 480);
    ASSERT_EQ(recorded.checks.size(), 8u) << "a check every second of game time";
    EXPECT_EQ(recorded.header.seed, 77u);
    EXPECT_EQ(recorded.events.front().kind, RecordedEvent::Kind::Down);
    EXPECT_EQ(recorded.events.front().frame, 40);
    // A thread count of 0 stands for every worker thread.
    for (const int threads : {1, 0}) {
        SCOPED_TRACE(threads == 1 ? "one worker thread" : "every worker thread");
        const ReplayReport report = Replayed(recorded, threads);
        EXPECT_TRUE(report.ok) << report.message;
        // The 8 checks along the way and the one stored in the end line.
        EXPECT_EQ(report.checks, 9) << report.message;
        // -1 means that no check differed.
        EXPECT_EQ(report.firstDifference, -1) << report.message;
        EXPECT_EQ(FormatOutcome(report.outcome, false), FormatOutcome(recorded.end.outcome, false));
    }
}

// One finger position moved in the file: the replay runs on and reports the first check after it.
TEST_F(ReplayTest, AnAlteredInputIsReportedAtTheFirstCheckAfterIt) {
    Recording recording = Record(_folder / "run.jsonl", 1, 420);
    // Points into recording.events, so nothing may be added to or removed from that list while it
    // is in use.
    RecordedEvent* moved = nullptr;
    for (RecordedEvent& e : recording.events)
        if (e.kind == RecordedEvent::Kind::Move && e.frame >= 250) {
            moved = &e;
            break;
        }
    ASSERT_NE(moved, nullptr);
    moved->x += 60; // the finger further right: the player steers elsewhere
    int expected = -1;
    for (const RecordedCheck& c : recording.checks)
        if (c.frame >= moved->frame) {
            expected = c.frame;
            break;
        }
    const ReplayReport report = Replayed(recording, 0);
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.firstDifference, expected) << report.message;
    EXPECT_NE(report.message.find("differs at frame " + std::to_string(expected)), std::string::npos)
        << report.message;
    EXPECT_NE(report.message.find("transforms"), std::string::npos) << report.message;
    // The header still matches the assets folder here, so the message must not blame the files.
    EXPECT_EQ(report.message.find("assets"), std::string::npos) << report.message;
    // Recorded with other files: the replay says so beside the difference.
    recording.header.assets ^= 1;
    EXPECT_NE(Replayed(recording, 0).message.find("the assets folder is not the one recorded"),
              std::string::npos);
}

// Each level of the catalogue, recorded on every worker thread, replays to the same outcome on one.
// The levels are dealt over a few shards so that no single test runs long; a sanitizer build, ten
// times slower, plays the first level of each shard.
constexpr int LevelShards = 5;
#if defined(__SANITIZE_ADDRESS__)
// Only indices 0 to 4 are played in this build, one per shard.
constexpr int LevelsPerShard = 1;
#else
// In effect no limit: a shard would stop early only with more than 5000 levels in the catalogue.
constexpr int LevelsPerShard = 1000;
#endif

class EveryLevel : public ReplayTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryLevel, ARecordedRunReplaysToTheSameOutcome) {
    RegisterAllComponentTypes(); // the catalogue's level files name them
    engine::AssetDatabase db(Assets());
    const auto catalogue = db.Load<ReorderableLevelData>("config/levels.json");
    // An empty catalogue would make every shard pass without playing anything. A short one may
    // still leave a later shard with no level, which is fine.
    ASSERT_GE(catalogue->Count(), 2);
    for (int level = GetParam(), n = 0; level < catalogue->Count() && n < LevelsPerShard;
         level += LevelShards, ++n) {
        SCOPED_TRACE("level index " + std::to_string(level));
        // Each level overwrites the same file. That works because Record has read it back before
        // the next level starts.
        const Recording recorded = Record(_folder / "level.jsonl", level, 300);
        // The saved preference counts levels from 0, the outcome from 1.
        EXPECT_EQ(recorded.end.outcome.level, level + 1);
        const ReplayReport report = Replayed(recorded, 1);
        EXPECT_TRUE(report.ok) << report.message;
    }
}

// Range leaves out its end, so the shards are 0 to 4.
INSTANTIATE_TEST_SUITE_P(Shards, EveryLevel, ::testing::Range(0, LevelShards));

// ---- the file format ----

const char* Header =
    R"({"recording": "shieldrun", "version": 1, "seed": 5, "scene": "scenes/game.json", "frame_time": 0.0166667, "screen": [540, 960], "check_every": 60, "assets": "00000000000000ff", "random": "0000000000000001", "skip_cutscene": true, "store": [{"key": "CurrentLevel", "int": 2}]})";
// The inner object of a check: five named hashes, each 16 hex digits for 64 bits. Both the check
// lines and the end line embed it.
const char* Check =
    R"({"transforms": "0123456789abcdef", "bodies": "0123456789abcdef", "health": "0123456789abcdef", "enemies": "0123456789abcdef", "game": "0123456789abcdef"})";

// The two closing braces end the "end" object and the line itself. End(120) says that the session
// ran for 120 frames, which bounds the frames allowed on earlier lines.
std::string End(int frames) {
    return std::string(R"({"end": {"frames": )") + std::to_string(frames) +
           R"(, "level": 3, "outcome": "won", "kills": 2, "check": )" + Check + "}}";
}

// Two events share frame 40, which is allowed, since frames may repeat but not go back. The check
// stands between events in the file but is read into its own list, so 3 events and 1 check come
// out.
TEST_F(ReplayTest, AWellFormedFileIsReadWhole) {
    const fs::path file = _folder / "ok.jsonl";
    std::ofstream(file) << Header << "\n"
                        << R"({"frame": 40, "event": "down", "at": [270, 300.5]})"
                        << "\n"
                        << R"({"frame": 40, "event": "reload"})"
                        << "\n"
                        << R"({"frame": 59, "check": )" << Check << "}\n"
                        << R"({"frame": 70, "event": "screen", "size": [600, 900]})"
                        << "\n"
                        << End(120) << "\n";
    Recording r;
    std::string error;
    ASSERT_TRUE(ReadRecording(file, r, error)) << error;
    EXPECT_EQ(r.header.seed, 5u);
    // Hashes are written as hex text: "00000000000000ff" is 255.
    EXPECT_EQ(r.header.assets, 0xffu);
    EXPECT_TRUE(r.header.skipCutScene);
    ASSERT_EQ(r.header.store.size(), 1u);
    EXPECT_EQ(r.header.store[0].intValue, 2);
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(r.events[0].kind, RecordedEvent::Kind::Down);
    EXPECT_FLOAT_EQ(r.events[0].y, 300.5f);
    EXPECT_EQ(r.events[1].kind, RecordedEvent::Kind::Reload);
    // The first number of "size" is the width.
    EXPECT_EQ(r.events[2].width, 600);
    ASSERT_EQ(r.checks.size(), 1u);
    EXPECT_EQ(r.checks[0].hash.parts[0], 0x0123456789abcdefULL);
    EXPECT_EQ(r.end.frames, 120);
    EXPECT_EQ(r.end.outcome.state, "won");
}

// Each text breaks one rule, and the error must give the file, then the line where there is one,
// then the problem. Faults of the whole file, being empty or lacking the end line, carry no
// ":line:" part.
TEST_F(ReplayTest, AMalformedFileIsRejectedNamingLineAndProblem) {
    // Good lines to build bad files from. Cutting the last character off the header drops its
    // closing brace, so an unknown key can be added; cutting the check to 30 characters imitates a
    // write that stopped halfway.
    const std::string header = Header;
    const std::string end = End(120);
    const std::string check = std::string(R"({"frame": 59, "check": )") + Check + "}";
    // The texts with version 2 or another "recording" name lack the remaining header keys, yet the
    // error is about the version or the name. Those two are therefore judged before any missing
    // key.
    struct Case {
        std::string text;
        std::string expected; // after "FILE:"
    } cases[] = {
        {"", ": empty, not a recording"},
        {"{\"recording\": \"shieldrun\", \"vers", ":1: not a JSON line (cut short?)"},
        {"[1, 2]\n" + end, ":1: not a JSON object"},
        {R"({"recording": "other", "version": 1})", ":1: not a Shield Run recording"},
        {R"({"recording": "shieldrun", "version": 2})", ":1: version 2 is newer than this game reads (1)"},
        {R"({"recording": "shieldrun", "version": 1, "scene": "s"})", ":1: missing \"seed\""},
        {header.substr(0, header.size() - 1) + R"(, "colour": 1})", ":1: unknown key \"colour\""},
        {R"({"recording": "shieldrun", "version": 1, "seed": -1})",
         ":1: \"seed\" is -1, outside 0 to 4294967295"},
        {R"({"recording": "shieldrun", "version": 1, "seed": 1, "scene": "s", "frame_time": 0, "screen": [1, 1], "check_every": 1, "assets": "0000000000000000", "random": "0000000000000000", "skip_cutscene": false, "store": []})",
         ":1: \"frame_time\" is outside"},
        {R"({"recording": "shieldrun", "version": 1, "seed": 1, "scene": "s", "frame_time": 0.02, "screen": [1, 1], "check_every": 1, "assets": "0000000000000000", "random": "0000000000000000", "skip_cutscene": false, "store": [{"key": "a", "int": 1, "text": "b"}]})",
         ":1: store entry \"a\" needs exactly one of int, float, text"},
        {header + "\n" + R"({"frame": -4, "event": "down", "at": [1, 2]})", ":2: \"frame\" is -4"},
        {header + "\n" + R"({"frame": 4, "event": "jump"})", ":2: unknown event \"jump\""},
        {header + "\n" + R"({"frame": 4, "event": "down", "at": [1]})", ":2: \"at\" is not a pair [x, y]"},
        {header + "\n" + R"({"frame": 4, "event": "move", "at": [1, 1e300]})", ":2: \"at\" is out of range"},
        {header + "\n" + R"({"frame": 9, "event": "up", "at": [1, 2]})" + "\n" +
             R"({"frame": 8, "event": "up", "at": [1, 2]})",
         ":3: frame 8 comes after frame 9"},
        {header + "\n" + R"({"frame": 59, "check": {"transforms": "xyz"}})",
         ":2: check part \"transforms\" is not 16"},
        {header + "\n" + check + "\n" + check.substr(0, 30), ":3: not a JSON line (cut short?)"},
        {header + "\n" + check + "\n", ": ends at line 2 without its end line: the recording was cut short"},
        {header + "\n" + end + "\n" + check, ":3: a line after the end line"},
        {header + "\n" + R"({"frame": 200, "event": "up", "at": [1, 2]})" + "\n" + end,
         ":3: the session ends after 120 frames, before frame 200"},
    };
    const fs::path file = _folder / "bad.jsonl";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 120));
        // Truncating removes the text of the previous case, and the stream closes here, before
        // ReadRecording opens the file.
        std::ofstream(file, std::ios::trunc) << c.text;
        Recording r;
        std::string error;
        EXPECT_FALSE(ReadRecording(file, r, error));
        // Only the start is compared, so an expected text may stop before the message does, as
        // with "is outside".
        EXPECT_EQ(error.rfind(file.string() + c.expected, 0), 0u) << error;
    }
    Recording r;
    std::string error;
    // A file that does not exist has its own message, different from the one for an empty file.
    EXPECT_FALSE(ReadRecording(_folder / "missing.jsonl", r, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

} // namespace
