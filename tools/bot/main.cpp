// shieldrun_bot: plays one level of the game headless the way a player does. It starts the game on a
// data folder (a fresh temporary one unless --data is given), puts a finger down after the tutorial
// frames and drags it. With an enemy free to grab ahead it walks into it; holding one, it turns
// toward the nearest other enemy (or a wall ahead) and lifts the finger to throw, then puts it down
// again. Otherwise it drags upward, sidestepping walls: it picks the nearest lane that is free for a
// few units ahead and drags towards it, until the level is won or lost. It prints the outcome and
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
#include <vector>

#include "app/Startup.h"
#include "game/enemies/Catchable.h"
#include "game/enemies/EnemyKilledDetector.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/MainPlayerProvider.h"
#include "game/player/CatchAndThrowController.h"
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
constexpr float MaxChase = 25;     // units: enemies further away are left alone
constexpr float ThrowDistance = 7; // units: a thrown enemy flies about eight before it stops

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

engine::Vector3 Flat(engine::Vector3 v) {
    return {v.x, 0, v.z};
}

// The finger offset that steers the player along a world direction at full deflection.
engine::Vector2 Toward(engine::Vector3 direction) {
    const engine::Vector3 d = engine::Normalized(Flat(direction));
    return {d.x * DragUp, d.z * DragUp};
}

bool IsFree(const Catchable& c) {
    const auto* detector = c.GetComponent<EnemyKilledDetector>();
    return !c.IsCaught() && !c.IsThrown() && !(detector && detector->IsKilled()) && !c.IsDestroying();
}

// The nearest enemy that can be grabbed, not behind the player; null when there is none.
const Catchable* NearestFreeEnemy(engine::Scene& scene, engine::Vector3 at, const Catchable* except) {
    const Catchable* best = nullptr;
    float bestDistance = MaxChase;
    for (const Catchable* c : scene.FindObjectsOfType<Catchable>()) {
        const engine::Vector3 p = c->transform().Position();
        if (c == except || !IsFree(*c) || p.z < at.z - 3) continue;
        if (const float d = engine::Distance(Flat(p), Flat(at)); d < bestDistance) best = c, bestDistance = d;
    }
    return best;
}

// What to throw a held enemy at: the nearest other enemy, else the nearest wall ahead.
std::optional<engine::Vector3> ThrowTarget(engine::Scene& scene, engine::Vector3 at, const Catchable* held) {
    if (const Catchable* enemy = NearestFreeEnemy(scene, at, held)) return enemy->transform().Position();
    std::optional<engine::Vector3> best;
    for (const engine::GameObject* wall : scene.FindGameObjectsWithTag("Wall")) {
        const engine::Vector3 p = wall->transform().Position();
        if (p.z < at.z + 2 || std::abs(p.x - at.x) > 4) continue;
        if (!best || p.z < best->z) best = p;
    }
    return best;
}

// Holding an enemy: turn toward the target and say when to let go (facing it and close enough, or
// stopped by something on the way, or held long enough).
struct Thrower {
    int heldFrames = 0;
    int stuckFrames = 0;
    bool ShouldRelease(const Player& player, engine::Vector3 target) {
        ++heldFrames;
        const engine::Vector3 at = player.transform().Position();
        stuckFrames = engine::Magnitude(Flat(player.Velocity())) < 0.3f ? stuckFrames + 1 : 0;
        const float off = engine::Angle(Flat(player.transform().Forward()), Flat(target - at));
        const bool aimed = off < 6.0f;
        return (aimed && (engine::Distance(Flat(at), Flat(target)) < ThrowDistance || stuckFrames > 20)) ||
               heldFrames > 300;
    }
};

enum class Outcome { Won, Lost, TimedOut };

struct Run {
    Outcome outcome = Outcome::TimedOut;
    int level = -1;    // 0-based index played
    int frames = 0;    // frames of play (from the press)
    float playerZ = 0; // where the player ended
    int grabs = 0, throws = 0;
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
    Thrower thrower;
    std::vector<engine::Connection> counting;
    if (const MainPlayerProvider* provider = MainPlayerProvider::Instance();
        provider && provider->GetPlayer())
        if (CatchAndThrowController* catcher = provider->GetPlayer()->GetCatchAndThrowController()) {
            counting.push_back(catcher->CaughtEvent.Connect([&] { ++run.grabs; }));
            counting.push_back(catcher->ThrownEvent.Connect([&] { ++run.throws; }));
        }
    for (run.frames = 1; run.frames < maxFrames && !won && !lost; ++run.frames) {
        const MainPlayerProvider* provider = MainPlayerProvider::Instance();
        const Player* player = provider ? provider->GetPlayer() : nullptr;
        const engine::Vector3 at = player ? player->transform().Position() : engine::Vector3(0, 1, 0);
        const CatchAndThrowController* catcher = player ? player->GetCatchAndThrowController() : nullptr;
        engine::Vector2 offset = FingerOffset(physics, at);
        if (catcher && catcher->IsHolding()) {
            const std::optional<engine::Vector3> target =
                ThrowTarget(game.scene, at, catcher->CaughtCatchable());
            const engine::Vector3 aim = target ? *target : at + engine::axis::Forward * 10.0f;
            offset = Toward(aim - at);
            if (thrower.ShouldRelease(*player, aim)) {
                // Lifting the finger throws; it goes down again at once to walk on.
                engine::Input::FeedPointerUp(engine::Input::PointerPosition());
                game.loop.Step(FrameTime);
                engine::Input::FeedPointerDown(PressPoint);
                game.loop.Step(FrameTime);
                thrower = {};
                continue;
            }
        } else if (const Catchable* enemy = NearestFreeEnemy(game.scene, at, nullptr)) {
            offset = Toward(enemy->transform().Position() - at);
        }
        engine::Input::FeedPointerMove(PressPoint + offset);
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
    std::printf("enemies grabbed: %d, thrown: %d\n", run.grabs, run.throws);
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
