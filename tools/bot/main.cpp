// shieldrun_bot: plays one level of the game headless the way a player does. It starts the game on a
// data folder (a fresh temporary one unless --data is given), puts a finger down after the tutorial
// frames, drags it upward and keeps it there, sidestepping walls: it picks the nearest lane that is
// free for a few units ahead and drags towards it, until the level is won or lost. It prints the outcome and
// the saved "CurrentLevel" (read back from disk after the game has stopped).
//
// Exit code: 0 on a win (and, with --expect-saved-level, the saved index as expected), 1 on a loss,
// a timeout, another saved index or progress that could not be written to disk, 2 on bad options or
// a game that does not start.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/Startup.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/Providers.h"
#include "game/player/Player.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace {

constexpr float FrameTime = 1.0f / 60;
constexpr engine::Vector2 PressPoint{270, 200}; // low on a 540 x 960 screen, clear of every panel
constexpr float DragUp = 90;                    // the joystick's radius: full deflection
constexpr float PixelsPerUnit = 30;             // sideways finger offset per unit off the chosen lane
constexpr float LookAhead = 8;                  // units: a lane must be free this far ahead
constexpr float StopAhead = 2;                  // units: closer than this, only sidestep
constexpr float LaneHalfWidth = 6;              // the lanes tried lie within this of the middle
constexpr float LaneStep = 0.5f;
constexpr float BodyRadius = 0.5f; // the player's capsule (0.4) and a margin

struct BotOptions {
    std::filesystem::path dataDir; // empty: a fresh temporary folder
    std::filesystem::path assetsDir;
    int maxFrames = 1800; // 30 s of play
    std::optional<int> expectSavedLevel;
};

void PrintUsage() {
    std::puts("usage: shieldrun_bot [--data DIR] [--assets DIR] [--max-frames N] [--expect-saved-level N]");
}

// False (with a message) on a bad option.
bool Parse(int argc, char** argv, BotOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help") {
            PrintUsage();
            std::exit(0);
        }
        if (!hasValue) {
            std::fprintf(stderr, "shieldrun_bot: option %s needs a value (or is unknown)\n", arg.c_str());
            return false;
        }
        const std::string value = argv[++i];
        try {
            if (arg == "--data")
                o.dataDir = value;
            else if (arg == "--assets")
                o.assetsDir = value;
            else if (arg == "--max-frames")
                o.maxFrames = std::stoi(value);
            else if (arg == "--expect-saved-level")
                o.expectSavedLevel = std::stoi(value);
            else {
                std::fprintf(stderr, "shieldrun_bot: unknown option %s\n", arg.c_str());
                return false;
            }
        } catch (const std::exception&) {
            std::fprintf(stderr, "shieldrun_bot: option %s needs a whole number, got '%s'\n", arg.c_str(),
                         value.c_str());
            return false;
        }
    }
    if (o.maxFrames < 1) {
        std::fprintf(stderr, "shieldrun_bot: --max-frames must be at least 1\n");
        return false;
    }
    return true;
}

// A fresh folder under the system's temporary folder, removed when the object goes.
struct TempData {
    std::filesystem::path path;
    TempData() {
        path = std::filesystem::temp_directory_path() / ("shieldrun-bot-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempData() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// Whether a wall lies within `distance` ahead (+z) of the body at `from`.
bool WallAhead(engine::PhysicsWorld& physics, engine::Vector3 from, float distance) {
    engine::RaycastHit hit;
    return physics.SphereCast(from, BodyRadius, engine::axis::Forward, hit, distance, 1u << 0) &&
           hit.collider && hit.transform()->gameObject().CompareTag("Wall");
}

// The finger's offset from where it went down for a player at `at`: up the track towards the nearest
// lane free of walls.
engine::Vector2 FingerOffset(engine::PhysicsWorld& physics, engine::Vector3 at) {
    float lane = at.x;
    if (WallAhead(physics, at, LookAhead)) {
        float best = 1e9f;
        for (float x = -LaneHalfWidth; x <= LaneHalfWidth + 1e-3f; x += LaneStep)
            if (std::abs(x - at.x) < std::abs(best - at.x) && !WallAhead(physics, {x, at.y, at.z}, LookAhead))
                best = x;
        if (best < 1e8f) lane = best;
    }
    const float sideways = std::clamp((lane - at.x) * PixelsPerUnit, -DragUp, DragUp);
    const float up = WallAhead(physics, at, StopAhead) ? 0.0f : DragUp;
    return {sideways, up};
}

enum class Outcome { Won, Lost, TimedOut };

struct Run {
    Outcome outcome = Outcome::TimedOut;
    int level = -1;    // 0-based index played
    int frames = 0;    // frames of play (from the press)
    float playerZ = 0; // where the player ended
};

Run Play(GameRuntime& game, int maxFrames) {
    Run run;
    engine::Time::UseManualRealtime(true);
    engine::RenderSystem::InstallNull(game.scene);
    // The tutorial frames, then a finger down: that touch starts the level.
    while (engine::Time::FrameCount() <= GameManager::FirstTouchFrame + 4)
        game.loop.Step(FrameTime);
    LevelManager* levels = LevelManager::Instance();
    if (!levels) return run;
    run.level = levels->CurrentLevelIndex();
    bool won = false, lost = false;
    auto up = levels->LevelUpEvent.Connect([&](int) { won = true; });
    auto failed = levels->LevelFailedEvent.Connect([&] { lost = true; });
    engine::PhysicsWorld& physics = game.scene.Service<engine::PhysicsWorld>();
    engine::Input::FeedPointerDown(PressPoint);
    game.loop.Step(FrameTime);
    for (run.frames = 1; run.frames < maxFrames && !won && !lost; ++run.frames) {
        const MainPlayerProvider* provider = MainPlayerProvider::Instance();
        const Player* player = provider ? provider->GetPlayer() : nullptr;
        const engine::Vector3 at = player ? player->transform().Position() : engine::Vector3(0, 1, 0);
        engine::Input::FeedPointerMove(PressPoint + FingerOffset(physics, at));
        game.loop.Step(FrameTime);
    }
    const MainPlayerProvider* provider = MainPlayerProvider::Instance();
    if (const Player* player = provider ? provider->GetPlayer() : nullptr)
        run.playerZ = player->transform().Position().z;
    engine::Input::FeedPointerUp(engine::Input::PointerPosition());
    game.loop.Step(FrameTime);
    run.outcome = won ? Outcome::Won : lost ? Outcome::Lost : Outcome::TimedOut;
    return run;
}

const char* Describe(Outcome o) {
    switch (o) {
    case Outcome::Won:
        return "completed";
    case Outcome::Lost:
        return "failed";
    case Outcome::TimedOut:
        return "not finished";
    }
    return "?";
}

} // namespace

int main(int argc, char** argv) {
    BotOptions bot;
    if (!Parse(argc, argv, bot)) {
        PrintUsage();
        return 2;
    }
    std::optional<TempData> temp;
    if (bot.dataDir.empty()) bot.dataDir = temp.emplace().path;

    // The game's own log lines stay off the report; errors are counted.
    engine::Log::SetConsoleEnabled(false);
    engine::LogCapture log;
    AppOptions options;
    options.headless = true;
    options.dataDir = bot.dataDir;
    options.assetsDir = bot.assetsDir;
    options.seed = 1;
    std::string error;
    std::unique_ptr<GameRuntime> game = StartGame(options, error);
    if (!game) {
        std::fprintf(stderr, "shieldrun_bot: the game did not start: %s\n", error.c_str());
        return 2;
    }
    const Run run = Play(*game, bot.maxFrames);
    // The win's progress is written in the background; a write that failed (full disk) is retried
    // here once more, and a bot whose progress was not kept fails.
    const bool savedToDisk = engine::PlayerPrefs::Save();
    const std::string saveProblem = engine::PlayerPrefs::WriteProblem();
    StopGame(*game);
    game.reset();
    engine::Scene::SetCurrent(nullptr);

    // What the next launch will see.
    int saved = -1;
    if (engine::PlayerPrefs::Open(bot.dataDir)) {
        saved = engine::PlayerPrefs::GetInt("CurrentLevel", 0);
        engine::PlayerPrefs::Close();
    }
    std::printf("level %d: %s after %d frames of play (player at z %.2f)\n", run.level + 1,
                Describe(run.outcome), run.frames, static_cast<double>(run.playerZ));
    std::printf("saved CurrentLevel: %d\n", saved);
    std::printf("errors logged: %zu\n", log.Count(engine::LogLevel::Error));
    for (const engine::LogRecord& r : log.Records())
        if (r.level == engine::LogLevel::Error) std::printf("  error: %s\n", r.text.c_str());

    if (!savedToDisk) {
        std::printf("progress could not be saved: %s\n",
                    saveProblem.empty() ? "no store is open" : saveProblem.c_str());
        return 1;
    }
    if (run.outcome != Outcome::Won) return 1;
    if (bot.expectSavedLevel && saved != *bot.expectSavedLevel) {
        std::printf("expected saved CurrentLevel %d\n", *bot.expectSavedLevel);
        return 1;
    }
    return 0;
}
