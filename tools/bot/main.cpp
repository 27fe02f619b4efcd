// shieldrun_bot: plays the game headless the way a player does, with one finger on the screen, and
// reports how it went. Three uses:
//   shieldrun_bot [--level N] [--seed S] [--passive] [--json]   one run of one level (default: the
//       level the saved progress names, on a fresh data folder the first one). The fighting bot
//       grabs enemies and throws them into walls and into each other; the passive one (--passive)
//       only walks to the finish.
//   shieldrun_bot --assess --level N     judges one level: fighting runs (seeds S, S+1, ...) until
//       one wins, at most --tries; then a passive run, which must lose where enemies are armed.
//   shieldrun_bot --table [--jobs J]     judges every level of the catalogue, J at a time, and
//       prints the table (level, wins/tries, frames, kills, health left, passive outcome).
// Each run is a process of its own (--assess and --table start them).
//
// Exit code: 0 on a win / a level that passes / a table that passes (and, with
// --expect-saved-level, the saved index as expected); 1 otherwise, or when progress could not be
// written to disk; 2 on bad options or a game that does not start.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/flow/LevelDataProvider.h"
#include "platform/core/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/Scene.h"
#include "tools/bot/Assess.h"
#include "tools/bot/BotRun.h"
#include "tools/common/HeadlessGame.h"

namespace {

struct BotOptions {
    std::filesystem::path dataDir; // empty: a fresh temporary folder
    std::filesystem::path assetsDir;
    std::optional<int> level;
    std::uint32_t seed = 1;
    bool passive = false;
    int maxFrames = 3600; // a minute of play
    bool json = false;
    bool trace = false;
    std::optional<int> expectSavedLevel;
    bool assess = false;
    int tries = 3;
    bool table = false;
    int jobs = 0; // 0: one per core
    std::filesystem::path rowFile;
    std::filesystem::path printTable;
    int levels = 0;
    bool window = false;
    int windowFrames = 0;
    std::string screenshot;
    std::filesystem::path record; // the run recorded here (--replay of the game plays it)
};

int ParseOptions(int argc, char** argv, BotOptions& o) {
    CLI::App app{"shieldrun_bot: plays Shield Run headless with one finger, like a player"};
    int level = -1, expect = -1;
    std::string data, assets, rowFile, printTable, record;
    app.add_option("--data", data, "Data folder for the run's saves (default: a fresh temporary one)");
    app.add_option("--assets", assets, "The game's assets folder (default: the game's own search)");
    app.add_option("--level", level,
                   "Catalogue index of the level to play (0 = the first); chosen by "
                   "saving it as the player's progress before the game starts")
        ->check(CLI::Range(0, 100000));
    app.add_option("--seed", o.seed, "Seed of the game's random generator and of the bot's own choices");
    app.add_flag("--passive", o.passive, "Only walk to the finish: never grab, never throw");
    app.add_option("--record", record, "Record the run into this file (the game's --replay plays it back)");
    app.add_option("--max-frames", o.maxFrames, "Frames of play before the run counts as not finished")
        ->check(CLI::Range(1, 10000000));
    app.add_flag("--json", o.json, "Print the result as one JSON object");
    app.add_flag("--trace", o.trace, "Say what the bot is doing on standard error as it plays");
    app.add_option("--expect-saved-level", expect, "Fail unless the saved CurrentLevel is this afterwards");
    app.add_flag("--assess", o.assess,
                 "Judge the level given by --level (fighting tries, then a passive run)");
    app.add_option("--tries", o.tries, "Fighting runs an assessment may take to win")
        ->check(CLI::Range(1, 100));
    app.add_flag("--table", o.table, "Judge every level of the catalogue and print the table");
    app.add_option("--jobs", o.jobs, "Levels judged at once by --table (default: one per core)")
        ->check(CLI::Range(1, 1024));
    app.add_option("--row-file", rowFile, "With --assess: also write the level's row (JSON) to this file");
    app.add_option("--print-table", printTable,
                   "Print the table of the rows (*.json) in this folder; fail unless every row passes");
    app.add_option("--levels", o.levels,
                   "With --print-table: the catalogue's size (levels without a row are "
                   "listed as not played)")
        ->check(CLI::Range(0, 100000));
    app.add_flag("--window", o.window,
                 "Play in a window (mouse and screen as the game's own) instead of headless");
    app.add_option("--frames", o.windowFrames, "With --window: frames to run, then close (0 = until closed)")
        ->check(CLI::Range(0, 10000000));
    app.add_option("--screenshot", o.screenshot, "With --window and --frames: a PNG of the last frame");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    if (!o.screenshot.empty() && (!o.window || o.windowFrames == 0)) {
        std::fprintf(stderr, "shieldrun_bot: --screenshot needs --window and --frames\n");
        return 2;
    }
    if (o.window) {
        if (const std::string problem = WindowProblem(); !problem.empty()) {
            std::fprintf(stderr, "shieldrun_bot: %s\n", problem.c_str());
            return 2;
        }
    }
    if (o.assess && level < 0) {
        std::fprintf(stderr, "shieldrun_bot: --assess needs --level\n");
        return 2;
    }
    o.dataDir = data;
    o.assetsDir = assets;
    if (level >= 0) o.level = level;
    if (expect >= 0) o.expectSavedLevel = expect;
    o.rowFile = rowFile;
    o.printTable = printTable;
    o.record = record;
    return -1;
}

std::filesystem::path Self() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self;
}

bot::AssessOptions AssessFrom(const BotOptions& o) {
    return {Self(), o.assetsDir, o.seed, o.tries, o.maxFrames};
}

int SavedLevel(const std::filesystem::path& dataDir) {
    int saved = -1;
    if (engine::PlayerPrefs::Open(dataDir)) {
        saved = engine::PlayerPrefs::GetInt("CurrentLevel", 0);
        engine::PlayerPrefs::Close();
    }
    return saved;
}

void PrintText(const bot::PlayResult& r, int saved) {
    std::printf("level %d (%s): %s after %d frames of play, %d kills, health %.1f\n", r.index + 1,
                r.file.c_str(),
                r.outcome == bot::Outcome::Won    ? "completed"
                : r.outcome == bot::Outcome::Lost ? "failed"
                                                  : "not finished",
                r.frames, r.kills, static_cast<double>(r.health));
    std::printf("enemies: %d (%d armed), grabbed: %d, thrown: %d\n", r.enemies, r.armedEnemies, r.grabs,
                r.throws);
    std::printf("saved CurrentLevel: %d\n", saved);
    std::printf("errors logged: %d\n", r.errorsLogged);
    if (r.errorsLogged > 0) std::printf("  first error: %s\n", r.firstError.c_str());
}

int PlayOne(const BotOptions& o) {
    std::optional<tools::ScratchFolder> scratch;
    bot::PlayOptions play;
    play.dataDir = o.dataDir.empty() ? scratch.emplace("shieldrun-bot").Path() : o.dataDir;
    // A scratch store goes with the run: its writes need not wait for the disk.
    if (scratch) engine::PlayerPrefs::SetDurable(false);
    play.assetsDir = o.assetsDir;
    play.level = o.level;
    play.seed = o.seed;
    play.style = o.passive ? bot::Style::Passive : bot::Style::Fighting;
    play.maxFrames = o.maxFrames;
    play.trace = o.trace;
    play.window = o.window;
    play.windowFrames = o.windowFrames;
    play.screenshot = o.screenshot;
    play.record = o.record;
    const bot::PlayResult r = bot::PlayLevel(play);
    if (!r.started) {
        std::fprintf(stderr, "shieldrun_bot: the game did not start: %s\n", r.error.c_str());
        return 2;
    }
    if (r.windowCode != 0) {
        std::fprintf(stderr, "shieldrun_bot: the window run failed (code %d)\n", r.windowCode);
        return 2;
    }
    // What the next launch will see.
    const int saved = SavedLevel(play.dataDir);
    if (o.json)
        std::printf("%s\n", bot::ToJson(r, play.style, o.seed).c_str());
    else
        PrintText(r, saved);
    if (!r.savedToDisk) {
        std::printf("progress could not be saved: %s\n",
                    r.saveProblem.empty() ? "no store is open" : r.saveProblem.c_str());
        return 1;
    }
    if (!r.recordProblem.empty()) {
        std::fprintf(stderr, "shieldrun_bot: %s\n", r.recordProblem.c_str());
        return 1;
    }
    if (r.outcome != bot::Outcome::Won) return 1;

    if (o.expectSavedLevel && saved != *o.expectSavedLevel) {
        std::printf("expected saved CurrentLevel %d\n", *o.expectSavedLevel);
        return 1;
    }
    return 0;
}

int Assess(const BotOptions& o) {
    const bot::LevelRow row = bot::AssessLevel(AssessFrom(o), *o.level);
    if (!o.rowFile.empty()) {
        std::ofstream file(o.rowFile);
        file << bot::ToJson(row) << "\n";
        if (!file) std::fprintf(stderr, "shieldrun_bot: could not write the row to %s\n", o.rowFile.c_str());
    }
    if (o.json)
        std::printf("%s\n", bot::ToJson(row).c_str());
    else
        std::printf("%s", bot::FormatTable({row}).c_str());
    return row.ok ? 0 : 1;
}

// The number of catalogue entries, read from the game as it starts; -1 when it does not start.
int CatalogueCount(const BotOptions& o) {
    tools::ScratchFolder scratch("shieldrun-bot-count");
    engine::Log::SetConsoleEnabled(false);
    std::string error;
    std::unique_ptr<GameRuntime> game = tools::StartHeadless(o.assetsDir, scratch.Path(), o.seed, error);
    if (!game) {
        std::fprintf(stderr, "shieldrun_bot: the game did not start: %s\n", error.c_str());
        return -1;
    }
    int count = 0;
    for (const LevelDataProvider* p : game->scene.FindObjectsOfType<LevelDataProvider>())
        count = std::max(count, p->CatalogueCount());
    tools::StopHeadless(game);
    return count;
}

int Table(const BotOptions& o) {
    const int count = CatalogueCount(o);
    if (count < 0) return 2;
    std::vector<int> indices;
    for (int i = 0; i < count; ++i)
        indices.push_back(i);
    const int jobs =
        o.jobs > 0 ? o.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const std::vector<bot::LevelRow> rows = bot::AssessLevels(AssessFrom(o), indices, jobs);
    std::printf("%s", bot::FormatTable(rows).c_str());
    return std::all_of(rows.begin(), rows.end(), [](const bot::LevelRow& r) { return r.ok; }) && !rows.empty()
               ? 0
               : 1;
}

int PrintTable(const std::filesystem::path& folder, int levels) {
    std::vector<bot::LevelRow> rows;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream file(entry.path());
        std::string text;
        std::getline(file, text);
        bot::LevelRow row;
        if (!bot::FromJson(text, row)) {
            std::printf("%s: not a level row\n", entry.path().c_str());
            return 1;
        }
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end(),
              [](const bot::LevelRow& a, const bot::LevelRow& b) { return a.index < b.index; });
    std::printf("%s", bot::FormatTable(rows).c_str());
    std::vector<int> unplayed;
    for (int i = 0; i < levels; ++i)
        if (std::none_of(rows.begin(), rows.end(), [i](const bot::LevelRow& r) { return r.index == i; }))
            unplayed.push_back(i + 1);
    if (!unplayed.empty()) {
        std::printf("not played (disabled or not run), levels:");
        for (int level : unplayed)
            std::printf(" %d", level);
        std::printf("\n");
    }
    if (rows.empty()) std::printf("no level rows in %s\n", folder.c_str());
    return !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const bot::LevelRow& r) { return r.ok; })
               ? 0
               : 1;
}

} // namespace

int main(int argc, char** argv) {
    BotOptions options;
    if (const int code = ParseOptions(argc, argv, options); code >= 0) return code;
    if (!options.printTable.empty()) return PrintTable(options.printTable, options.levels);
    if (options.table) return Table(options);
    if (options.assess) return Assess(options);
    return PlayOne(options);
}
