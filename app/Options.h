#pragma once
// Command-line options of the shieldrun executable.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// One scripted finger: down at `frame` on `from`, moved in a straight line to `to` over
// `moveFrames` frames, held there `holdFrames` more frames, then lifted. Screen pixels, origin
// bottom-left. A tap is a gesture that does not move.
struct PointerGesture {
    int frame = 0;
    float fromX = 0, fromY = 0;
    float toX = 0, toY = 0;
    int moveFrames = 0;
    int holdFrames = 1;
};

struct AppOptions {
    bool headless = false;
    int frames = 0;                         // 0 = until quit (windowed) / 600 frames (headless)
    float frameTime = 1.0f / 60;            // seconds per headless frame
    std::string scene = "scenes/game.json"; // relative to the assets folder
    std::filesystem::path assetsDir;        // empty until CheckPaths: the assets folder found
    std::filesystem::path dataDir;          // saves and settings
    bool dataDirGiven = false;              // --data-dir was on the command line
    std::optional<std::uint32_t> seed;      // engine random seed
    std::filesystem::path screenshot;       // PNG written after `frames` frames (windowed)
    int width = 540;
    int height = 960;
    bool overlay = false;                 // debug overlay shown at start
    std::vector<PointerGesture> gestures; // scripted presses (--tap, --drag), in the given order
    bool json = false;                    // the outcome line as JSON
    bool verbose = false;                 // information lines of the log on the terminal too
    std::string analyticsUrl;             // collector of the analytics events; empty: analytics.jsonl
    bool skipCutScene = false;            // the first-launch camera flight does not play in this run
    std::filesystem::path record;         // session recorded into this file (fixed frame time)
    std::filesystem::path replay;         // recording played back headless and checked
    int threads = 0;                      // worker threads of the job system; 0 = every hardware thread
};

struct ParseResult {
    std::optional<AppOptions> options; // absent when the run should stop
    int exitCode = 0;                  // for --help (0) or errors (2)
    std::string message;               // help text or the one-line error naming the bad option
};

// Parses argv. Never exits the process; bad values give exitCode 2 and a message naming the option
// and what it accepts. Touches no file.
ParseResult ParseOptions(int argc, const char* const* argv);

// Checks the options that name files and folders, filling in the assets folder when none was given.
// Returns the one-line error naming the option (exit code 2), or empty. Creates the data folder.
std::string CheckPaths(AppOptions& options);

// "FRAME:X,Y[:HOLD]" and "FRAME:X1,Y1:X2,Y2:FRAMES[:HOLD]". False on anything else.
bool ParseTap(const std::string& text, PointerGesture& gesture);
bool ParseDrag(const std::string& text, PointerGesture& gesture);

// $XDG_DATA_HOME/ShieldRun, else $HOME/.local/share/ShieldRun, else ./ShieldRunData.
std::filesystem::path DefaultDataDir();
