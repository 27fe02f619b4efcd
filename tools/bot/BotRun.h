#pragma once
// BotRun: one level played headless through the real game by the bot's brain, with nothing but the
// finger a player has (down, move, up on the screen). The level is chosen the way a returning player
// gets it: by the saved progress ("CurrentLevel") in the data folder before the game starts. One run
// per process (the engine's input, clock and store are process-wide). Frame thread only.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "tools/bot/Brain.h"

namespace bot {

struct PlayOptions {
    std::filesystem::path assetsDir; // empty: the game's own search
    std::filesystem::path dataDir;   // must exist; the run's saves go here
    std::optional<int> level;        // catalogue index to play; absent: whatever the save says
    std::uint32_t seed = 1;          // the engine random and the bot's own choices
    Style style = Style::Fighting;
    int maxFrames = 3600; // frames of play before the run counts as not finished
    bool trace = false;   // a line on standard error every half second and at every grab and throw
    // In a window instead of headless, for `windowFrames` frames (then a screenshot when named).
    bool window = false;
    int windowFrames = 0;
    std::filesystem::path screenshot;
    std::filesystem::path record; // the run recorded into this file (--replay of the game plays it)
};

enum class Outcome { Won, Lost, NotFinished };
const char* OutcomeName(Outcome o); // "won", "lost", "timeout"

struct PlayResult {
    bool started = false; // false: the game did not start (see error)
    std::string error;
    int index = -1;   // catalogue index played (0-based)
    std::string file; // its level template
    Outcome outcome = Outcome::NotFinished;
    int frames = 0; // frames of play, from the first touch
    int kills = 0;
    int grabs = 0, throws = 0;
    float health = 0;                  // the player's health at the end
    int enemies = 0, armedEnemies = 0; // at the start of play
    bool savedToDisk = false;          // what the game wrote reached the disk
    std::string saveProblem;
    std::string recordProblem; // the recording could not be written (empty when all is well or none)
    int windowCode = 0;        // what the window run returned (see app/WindowRun.h)
    int errorsLogged = 0;
    std::string firstError;
};

PlayResult PlayLevel(const PlayOptions& options);

// The result as one JSON object on one line (what the assessing parent reads back).
std::string ToJson(const PlayResult& r, Style style, std::uint32_t seed);

} // namespace bot
