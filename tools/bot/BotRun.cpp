#include "tools/bot/BotRun.h"

#include <optional>

#include <cstdio>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/WindowRun.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelData.h"
#include "game/flow/LevelDataProvider.h"
#include "game/flow/LevelManager.h"
#include "game/flow/MainPlayerProvider.h"
#include "game/player/CatchAndThrowController.h"
#include "game/player/Player.h"
#include "library/serialization/GameStateCheckpointLoader.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/input/Joystick.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/GameObject.h"
#include "tools/bot/WorldView.h"
#include "tools/common/HeadlessGame.h"

namespace bot {
namespace {

constexpr engine::Vector2 PressPoint{270, 200}; // low on a 540 x 960 screen, clear of every panel
constexpr int LatestStartDelay = 45;            // frames: seeds spread the first touch over this
constexpr int TraceEvery = 10;
constexpr int ObstacleReadFrames = 10; // walls and barriers are read again this often

bool PreseedLevel(const std::filesystem::path& dataDir, int index, std::string& error) {
    if (!engine::PlayerPrefs::Open(dataDir)) {
        error = "the store in " + dataDir.string() + " could not be opened to choose the level";
        return false;
    }
    // A returning player's store: the first launch's checkpoint (which starts at level 0) is behind it.
    engine::PlayerPrefs::SetInt(
        TazuLabs::GameStateCheckpoint::GameStateCheckpointLoader::CheckpointLoadedOnceKey, 1);
    engine::PlayerPrefs::SetInt(LevelManager::CurrentLevelKey, index);
    const bool saved = engine::PlayerPrefs::Save();
    engine::PlayerPrefs::Close();
    if (!saved) error = "the chosen level could not be saved in " + dataDir.string();
    return saved;
}

// The joystick's full deflection in pixels (its ring's radius).
float FullDeflection(engine::Scene& scene) {
    for (const engine::Joystick* j : scene.FindObjectsOfType<engine::Joystick>())
        return j->BackgroundRadius() * std::max(j->HandleRange(), 0.1f);
    return 90.0f;
}

std::string LevelFile(int index) {
    const LevelDataProvider* provider = nullptr;
    if (engine::Scene* scene = engine::Scene::Current())
        for (const LevelDataProvider* p : scene->FindObjectsOfType<LevelDataProvider>())
            provider = p;
    const LevelData* data = provider ? provider->GetLevelData(index) : nullptr;
    const engine::Prefab* prefab = data ? data->levelPrefab.Get() : nullptr;
    return prefab ? prefab->Path() : std::string();
}

// The finger of one run: goes down, moves and lifts, one change per frame at most.
class Finger {
public:
    explicit Finger(float fullDeflection) : _full(fullDeflection) {}
    void Apply(const bot::Finger& f) {
        if (!_down) {
            engine::Input::FeedPointerDown(PressPoint);
            _down = true;
        } else if (f.lift) {
            engine::Input::FeedPointerUp(engine::Input::PointerPosition());
            _down = false;
        } else {
            engine::Input::FeedPointerMove(PressPoint + f.direction * (f.deflection * _full));
        }
    }
    void Lift() {
        if (_down) engine::Input::FeedPointerUp(engine::Input::PointerPosition());
        _down = false;
    }

private:
    float _full;
    bool _down = false;
};

void Trace(int frame, const WorldView& view, const Brain& brain, const char* what = nullptr) {
    std::fprintf(stderr, "frame %5d  enemies %2zu  player (%6.2f, %6.2f) health %5.1f%s  %s%s%s\n", frame,
                 view.enemies.size(), static_cast<double>(view.player.position.x),
                 static_cast<double>(view.player.position.y), static_cast<double>(view.player.health),
                 view.player.holding ? " holding" : "", brain.Intent().c_str(), what ? "  -- " : "",
                 what ? what : "");
}

// One run's player: waits out the title frames, puts the finger down (that starts play), then asks
// the brain every frame and moves the finger. Whoever runs the frames (headless stepping or the
// window) calls BeforeFrame before each one.
class Driver {
public:
    Driver(GameRuntime& game, const PlayOptions& options, PlayResult& result)
        : _game(game), _options(options), _result(result), _brain(options.style, options.seed),
          _finger(FullDeflection(game.scene)),
          _startFrame(GameManager::FirstTouchFrame + 4 +
                      static_cast<int>((options.seed * 7919u) % LatestStartDelay)) {}

    // False once the run is over (won, lost, out of frames, or no game to play).
    bool BeforeFrame() {
        if (_over) return false;
        if (!_started) {
            if (engine::Time::FrameCount() <= _startFrame) return true;
            return Start();
        }
        if (_won || _lost || _result.frames >= _options.maxFrames) return Finish();
        WorldView view = _eyes.Look(_game.scene, _result.frames % ObstacleReadFrames == 1);
        if (view.obstacles.empty() && view.floors.empty()) {
            view.obstacles = _obstacles, view.floors = _floors, view.groundTop = _groundTop;
        } else {
            _obstacles = view.obstacles, _floors = view.floors, _groundTop = view.groundTop;
        }
        const bot::Finger f = _brain.Decide(view);
        if (const GameManager* gm = GameManager::Instance(); gm && gm->KilledEnemyCount() != _kills) {
            _kills = gm->KilledEnemyCount();
            _happened = "kill";
        }
        if (_options.trace && (_happened || f.lift || _result.frames % TraceEvery == 0))
            Trace(_result.frames, view, _brain, _happened);
        _happened = nullptr;
        _finger.Apply(f);
        ++_result.frames;
        return true;
    }
    // Ends a run cut short (a window closed): the result as it stands, the finger lifted.
    void Stop() {
        if (_started && !_over) Finish();
    }

private:
    bool Start() {
        _started = true;
        LevelManager* levels = LevelManager::Instance();
        if (!levels) {
            _result.error = "the scene has no level manager";
            _over = true;
            return false;
        }
        _result.index = levels->CurrentLevelIndex();
        _result.file = LevelFile(_result.index);
        _connections.push_back(levels->LevelUpEvent.Connect([this](int) { _won = true; }));
        _connections.push_back(levels->LevelFailedEvent.Connect([this] { _lost = true; }));
        if (const MainPlayerProvider* provider = MainPlayerProvider::Instance();
            provider && provider->GetPlayer())
            if (CatchAndThrowController* hands = provider->GetPlayer()->GetCatchAndThrowController()) {
                _connections.push_back(
                    hands->CaughtEvent.Connect([this] { ++_result.grabs, _happened = "grab"; }));
                _connections.push_back(
                    hands->ThrownEvent.Connect([this] { ++_result.throws, _happened = "throw"; }));
            }
        for (const EnemyView& e : _eyes.Look(_game.scene).enemies)
            ++_result.enemies, _result.armedEnemies += e.armed ? 1 : 0;
        _finger.Apply({}); // the first touch starts play
        _result.frames = 1;
        return true;
    }

    bool Finish() {
        _over = true;
        const WorldView view = _eyes.Look(_game.scene);
        _result.health = view.player.health;
        if (_options.trace)
            Trace(_result.frames, view, _brain, _won ? "won" : _lost ? "lost" : "out of frames");
        if (const GameManager* gm = GameManager::Instance()) _result.kills = gm->KilledEnemyCount();
        _result.outcome = _won ? Outcome::Won : _lost ? Outcome::Lost : Outcome::NotFinished;
        _finger.Lift();
        return false;
    }

    GameRuntime& _game;
    const PlayOptions& _options;
    PlayResult& _result;
    Brain _brain;
    SceneReader _eyes;
    Finger _finger;
    int _startFrame;
    bool _started = false, _over = false, _won = false, _lost = false;
    const char* _happened = nullptr;
    int _kills = 0;
    // The obstacles of the last look that read them.
    std::vector<ObstacleView> _obstacles;
    std::vector<std::pair<Flat, Flat>> _floors;
    float _groundTop = 0;
    std::vector<engine::Connection> _connections;
};

} // namespace

const char* OutcomeName(Outcome o) {
    switch (o) {
    case Outcome::Won:
        return "won";
    case Outcome::Lost:
        return "lost";
    case Outcome::NotFinished:
        return "timeout";
    }
    return "?";
}

PlayResult PlayLevel(const PlayOptions& options) {
    PlayResult result;
    if (options.level && !PreseedLevel(options.dataDir, *options.level, result.error)) return result;
    engine::Log::SetConsoleEnabled(false);
    engine::LogCapture log;
    std::optional<SessionRecording> recording;
    if (!options.record.empty() && !recording.emplace().Open(options.record, result.error)) return result;
    SessionRecording* rec = recording ? &*recording : nullptr;
    std::unique_ptr<GameRuntime> game =
        tools::StartHeadless(options.assetsDir, options.dataDir, options.seed, result.error, rec);
    if (!game) return result;
    // The level catalogue seeds the engine random with 0 when it is created; the run's own seed
    // takes over from there, so that runs with different seeds play differently.
    engine::Random::InitState(options.seed);
    result.started = true;
    Driver driver(*game, options, result);
    if (rec) rec->Attach();
    const OutcomeWatcher watcher;
    auto step = [&game, rec] {
        if (rec)
            rec->Step(*game, tools::ToolFrameTime);
        else
            game->loop.Step(tools::ToolFrameTime);
    };
    if (options.window) {
        WindowOptions window;
        window.frames = options.windowFrames;
        window.screenshotPath = options.screenshot.string();
        window.title = "Shield Run (bot)";
        window.fixedFrameTime = tools::ToolFrameTime; // the bot decides once per 1/60 s, as headless
        window.beforeFrame = [&driver, rec](int) {
            driver.BeforeFrame();
            if (rec) rec->Recorder().BeforeFrame();
        };
        window.afterFrame = [&game, rec](int) {
            if (rec) rec->Recorder().AfterFrame(game->scene);
        };
        result.windowCode = RunWindowed(game->scene, game->loop, window);
        driver.Stop();
    } else {
        while (driver.BeforeFrame())
            step();
    }
    step(); // the lifted finger
    if (rec) rec->Finish(watcher.Outcome(rec->Recorder().Frame()), game->scene, result.recordProblem);
    // The win's progress is written in the background; a write that failed (full disk) is retried
    // once more here, and a run whose progress was not kept says so.
    result.savedToDisk = engine::PlayerPrefs::Save();
    result.saveProblem = engine::PlayerPrefs::WriteProblem();
    tools::StopHeadless(game);
    for (const engine::LogRecord& r : log.Records())
        if (r.level == engine::LogLevel::Error && result.errorsLogged++ == 0) result.firstError = r.text;
    return result;
}

std::string ToJson(const PlayResult& r, Style style, std::uint32_t seed) {
    nlohmann::json j{{"index", r.index},
                     {"level", r.index + 1},
                     {"file", r.file},
                     {"mode", style == Style::Passive ? "passive" : "fighting"},
                     {"seed", seed},
                     {"outcome", OutcomeName(r.outcome)},
                     {"frames", r.frames},
                     {"kills", r.kills},
                     {"grabs", r.grabs},
                     {"throws", r.throws},
                     {"health", r.health},
                     {"enemies", r.enemies},
                     {"armed", r.armedEnemies},
                     {"errors", r.errorsLogged}};
    return j.dump();
}

} // namespace bot
