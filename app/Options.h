#pragma once
// Command-line options of the shieldrun executable.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct AppOptions {
    bool headless = false;
    int frames = 0;                         // 0 = until quit (windowed) / 600 frames (headless)
    float frameTime = 1.0f / 60;            // seconds per headless frame
    std::string scene = "scenes/game.json"; // relative to the assets folder
    std::filesystem::path assetsDir;        // default: ./assets next to the executable's source tree
    std::filesystem::path dataDir;          // saves and settings
    std::optional<std::uint32_t> seed;      // engine random seed
    std::filesystem::path screenshot;       // PNG written after `frames` frames (windowed)
    int width = 540;
    int height = 960;
    bool overlay = false;          // debug overlay shown at start
    std::vector<std::string> taps; // headless injected presses: "frame:x,y[:hold]"
};

struct ParseResult {
    std::optional<AppOptions> options; // absent when the run should stop
    int exitCode = 0;                  // for --help (0) or errors (2)
    std::string message;               // help text or the error naming the bad option
};

// Parses argv. Never exits the process; bad values give exitCode 2 and a message naming the option.
ParseResult ParseOptions(int argc, const char* const* argv);

// $XDG_DATA_HOME/ShieldRun, else $HOME/.local/share/ShieldRun, else ./ShieldRunData.
std::filesystem::path DefaultDataDir();
