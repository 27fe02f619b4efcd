#pragma once
// Deterministic record and replay of a play session (--record FILE, --replay FILE; the file format is
// in Recording.h). A recorded session runs at a fixed frame time with the real-time clock following
// game time, so that the same inputs on the same frames give the same world, bit for bit, whatever
// the machine's speed and the number of worker threads. Frame thread only.
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>

#include "app/Options.h"
#include "app/Recording.h"
#include "app/Startup.h"
#include "platform/scene/Scene.h"

// Records the session it is attached to: every pointer event fed to engine::Input, level reloads,
// screen size changes, presses taken by the debug overlay, and a world check every `checkEvery`
// frames. Frames are counted by AfterFrame; events fed before a frame runs carry its number.
class SessionRecorder {
public:
    // `writer` is open (header written) and outlives the recorder.
    SessionRecorder(RecordingWriter& writer, int checkEvery);
    ~SessionRecorder(); // stops listening to the input feed
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    void BeforeFrame(); // call before every frame: notes a changed screen size
    void AfterFrame(const engine::Scene& scene);
    void Reload();       // a level reload was asked for the coming frame
    void OverlayPress(); // the press going down in the frame being run went to the debug overlay
    int Frame() const { return _frame; } // 0-based number of the frame about to run

    // Writes the end line (frames run, the outcome, a last check) and closes the file.
    bool Finish(const RunOutcome& outcome, const engine::Scene& scene, std::string& error);

private:
    RecordingWriter& _writer;
    int _checkEvery;
    int _frame = 0;
    int _width, _height;
};

// A whole recording for whoever runs the session (the game's main, a bot, a test): open the file
// before the game starts, hand StoreHook() to StartGame, Attach() once it has started, run every frame
// through Step() (or call the recorder around the frames), and Finish() before StopGame. The frames
// must last options.frameTime, with the real-time clock following game time
// (engine::Time::UseManualRealtime), as a replay runs them.
class SessionRecording {
public:
    bool Open(const std::filesystem::path& file, std::string& error);
    // Takes the header when the store has opened; options.seed must be set (the seed StartGame uses).
    std::function<void()> StoreHook(const AppOptions& options);
    // Writes the header and starts listening to the input.
    void Attach();
    SessionRecorder& Recorder() { return *_recorder; }
    // One frame of `game`, recorded.
    void Step(GameRuntime& game, float frameTime);
    // The end line; false with a message when the file could not be written.
    bool Finish(const RunOutcome& outcome, const engine::Scene& scene, std::string& error);

private:
    RecordingWriter _writer;
    RecordingHeader _header;
    std::unique_ptr<SessionRecorder> _recorder;
};

// What the header of a new recording says about this run: the resolved seed, the scene, the frame
// time, the screen size now, and the store's plain entries now (take it right after the store opens).
RecordingHeader HeaderFor(const AppOptions& options, std::uint32_t seed);

struct ReplayReport {
    bool ok = false;
    int frames = 0;             // frames replayed
    int checks = 0;             // checks compared (the end check included)
    int firstDifference = -1;   // frame of the first check that differs, or -1
    std::string differingParts; // which parts of the world differ there
    RunOutcome outcome;         // as replayed
    std::string message;        // one line for the terminal
};

struct ReplaySettings {
    std::filesystem::path assetsDir; // the assets folder to play with
    int threads = 0;                 // worker threads (0 = all)
};

// Plays `recording` headless from a copy of its store in a fresh temporary data folder (removed
// afterwards; the player's own saves are never touched and no analytics leave it), checking every
// recorded check and the end. Stops at the first difference. `name` names the file in messages.
ReplayReport Replay(const Recording& recording, const std::string& name, const ReplaySettings& settings);
