#pragma once
// A recorded play session (--record FILE, --replay FILE): what a replay needs to run the same frames
// again, and the fingerprints of the world to check it against. Frame thread only.
//
// The file is JSON lines (UTF-8, one JSON object per line), version 1:
//
//   line 1, the header:
//     {"recording": "shieldrun", "version": 1, "seed": 12345, "scene": "scenes/game.json",
//      "frame_time": 0.016666668, "screen": [540, 960], "check_every": 60, "assets": "0123456789abcdef",
//      "random": "853c49e6748fea9b", "skip_cutscene": false,
//      "store": [{"key": "CurrentLevel", "int": 3}, {"key": "Volume", "float": 0.5},
//                {"key": "Name", "text": "..."}]}
//     seed: the engine random generator's seed; frame_time: seconds of every frame; screen: pixels;
//     check_every: frames between world checks (one second of game time); assets: a fingerprint of the
//     assets folder played with (a replay with other files is told so); random: the engine random
//     generator's state when the first frame ran (a driver may re-seed after start-up); store: every plain
//     entry of the player's store as the game found it at start-up (a replay starts from a copy, never from
//     the player's own saves).
//   then, in frame order, events (fed before the 0-based frame "frame" runs):
//     {"frame": 40, "event": "down", "at": [270, 300]}     finger down, screen pixels, origin bottom-left
//     {"frame": 41, "event": "move", "at": [270, 310.5]}   finger moved
//     {"frame": 90, "event": "up", "at": [270, 400]}       finger lifted
//     {"frame": 200, "event": "reload"}                    the level reloaded from disk (F5)
//     {"frame": 300, "event": "screen", "size": [600, 900]} the window resized
//     {"frame": 310, "event": "overlay"}  the press going down in this frame was the debug overlay's
//   and world checks (the state at the end of frame "frame"; parts as in WorldHash):
//     {"frame": 59, "check": {"transforms": "0123456789abcdef", "bodies": "...", "health": "...",
//                             "enemies": "...", "game": "..."}}
//   last, the end of the session:
//     {"end": {"frames": 600, "level": 2, "outcome": "won", "kills": 1, "check": {...}}}
//
// Every line is checked when read: a bad line is reported as "FILE:LINE: problem".
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "app/WorldHash.h"
#include "platform/prefs/PlayerPrefs.h"

inline constexpr int RecordingVersion = 1;

struct RecordingHeader {
    std::uint32_t seed = 0;
    std::string scene = "scenes/game.json";
    float frameTime = 1.0f / 60;
    int screenWidth = 540, screenHeight = 960;
    int checkEvery = 60;
    std::uint64_t assets = 0;
    std::uint64_t random = 0;
    bool skipCutScene = false;
    std::vector<engine::PlayerPrefs::PlainEntry> store;
};

struct RecordedEvent {
    enum class Kind { Down, Move, Up, Reload, Screen, Overlay };
    int frame = 0;
    Kind kind = Kind::Down;
    float x = 0, y = 0;        // pointer events: screen pixels
    int width = 0, height = 0; // screen events
};

struct RecordedCheck {
    int frame = 0;
    WorldHash hash;
};

struct RecordedEnd {
    int frames = 0;
    RunOutcome outcome;
    WorldHash hash;
};

struct Recording {
    RecordingHeader header;
    std::vector<RecordedEvent> events;
    std::vector<RecordedCheck> checks;
    RecordedEnd end;
};

// Reads and checks a whole file. On a problem returns false with "FILE:LINE: problem" (or
// "FILE: problem" for the file as a whole) in `error`.
bool ReadRecording(const std::filesystem::path& file, Recording& out, std::string& error);

// Writes a recording line by line as the session runs. The file is flushed at every check, so a
// session that ends abnormally leaves its lines up to the last second (without the end line, which a
// replay requires). A failed write is reported once and ends the recording; the game goes on.
class RecordingWriter {
public:
    // Creates (or replaces) the file; false with a message naming it.
    bool Open(const std::filesystem::path& file, std::string& error);
    void WriteHeader(const RecordingHeader& header);
    void Event(const RecordedEvent& e);
    void Check(const RecordedCheck& c);
    // Writes the end line and closes the file; false (with the message) when any write failed.
    bool Close(const RecordedEnd& end, std::string& error);
    bool Failed() const { return _failed; }

private:
    void Line(const std::string& text, bool flush);
    std::ofstream _out;
    std::filesystem::path _file;
    bool _failed = false;
};
