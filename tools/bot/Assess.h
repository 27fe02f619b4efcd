#pragma once
// Assess: judges levels by playing them in child processes of the bot (each run needs a process of
// its own) and prints the table of levels: level, wins/tries of the fighting bot, its frames, kills
// and health left in the won run, and how the passive bot did. A level passes when the fighting bot
// wins within its tries (seeds seed, seed + 1, ...) and the passive bot loses it, or the level has
// no armed enemy for the passive bot to lose to.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bot {

struct AssessOptions {
    std::filesystem::path self;      // the bot's own executable
    std::filesystem::path assetsDir; // passed on to the runs
    std::uint32_t seed = 1;
    int tries = 3;
    int maxFrames = 3600;
};

struct LevelRow {
    int index = -1;
    std::string file;
    int tries = 0, wins = 0;
    int frames = 0, kills = 0; // of the first won run (else the last run)
    float health = 0;
    int armed = 0;
    std::string passive; // outcome of the passive run
    bool ok = false;
    std::string problem; // why not, when not
};

// Plays the level at `index`: fighting runs until one wins (at most `tries`), then one passive run.
LevelRow AssessLevel(const AssessOptions& options, int index);
// Assesses every index in `indices`, running up to `jobs` levels at once (child processes of
// `--assess`), in the order given.
std::vector<LevelRow> AssessLevels(const AssessOptions& options, const std::vector<int>& indices, int jobs);

// Runs the bot at `self` once per argument list, up to `jobs` processes at once; their standard
// outputs in the order given (empty for a run that did not exit normally).
std::vector<std::string> RunBots(const std::filesystem::path& self,
                                 const std::vector<std::vector<std::string>>& runs, int jobs);

std::string ToJson(const LevelRow& row);
// False when `text` is not a row.
bool FromJson(const std::string& text, LevelRow& row);

// The table, a header and a line per row, and a closing line with the count that passed.
std::string FormatTable(const std::vector<LevelRow>& rows);

} // namespace bot
