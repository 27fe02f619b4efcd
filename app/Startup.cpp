#include "app/Startup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "game/flow/CutSceneController.h"
#include "game/flow/GameComponents.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameSceneServices.h"
#include "game/flow/LevelManager.h"
#include "library/serialization/GameEncryptionKeyInitializer.h"
#include "platform/analytics_sdk/AnalyticsSdk.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/assets/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/RenderSystem.h"

namespace {
// Where a player or a machine may give the store-encryption key instead of the data folder's
// prefs.key (the README names it; the data folder itself is chosen in Options.cpp).
constexpr const char* PrefsKeyVariable = "SHIELDRUN_PREFS_KEY";
} // namespace

std::unique_ptr<GameRuntime> StartGame(const AppOptions& options, std::string& error,
                                       const std::function<void()>& afterStoreOpened) {
    RegisterAllComponentTypes();
    engine::Random::InitState(options.seed.value_or(
        static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())));
    // The store opens before anything reads it; a damaged file is moved aside by Open() itself. A
    // folder that cannot be written (read-only, full) still lets the player play: the store keeps
    // values in memory and has said so.
    engine::PlayerPrefs::Open(options.dataDir);
    if (afterStoreOpened) afterStoreOpened();
    // The encryption key is handed over before the scene loads; without one only encrypted entries
    // are unavailable (the game's own entries are plain). The variable that may hold it is the game's.
    engine::PrefsEncryption::SetKeyEnvironmentVariable(PrefsKeyVariable);
    TazuLabs::GameStateCheckpoint::GameEncryptionKeyInitializer::Initialize(options.dataDir);
    // Analytics events wait in a durable queue in the data folder until the file or the collector
    // has them; the queue opens when the game's analytics adapter first starts.
    if (std::string problem;
        !engine::AnalyticsSdk::Configure({options.dataDir, options.analyticsUrl}, problem)) {
        error = "--analytics-url: " + problem;
        return nullptr;
    }
    AppOptions resolved = options;
    if (resolved.assetsDir.empty()) CheckPaths(resolved); // finds the assets folder
    engine::AssetDatabase::Main().SetRoot(resolved.assetsDir);
    auto runtime = std::make_unique<GameRuntime>();
    AddGameSceneServices(runtime->scene);
    engine::Scene::SetCurrent(&runtime->scene);
    try {
        engine::LoadScene(runtime->scene, options.scene);
        // Before the first frame, where the flight would start.
        if (options.skipCutScene) SkipCutScenesThisRun(runtime->scene);
    } catch (const engine::AssetError& e) {
        error = e.what();
        return nullptr;
    } catch (const std::exception& e) {
        // A component's start-up fault (not the file's): still a message, never an abort.
        error = "Starting the scene " + options.scene + " failed: " + e.what();
        return nullptr;
    }
    return runtime;
}

void StopGame(GameRuntime& runtime) {
    runtime.loop.NotifyQuit();
    // What is queued and not yet delivered stays in the queue for the next launch.
    engine::AnalyticsSdk::Shutdown(std::chrono::milliseconds(1000));
    engine::PlayerPrefs::Close(); // writes what is pending
}

std::string WindowProblem() {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (set("SDL_VIDEODRIVER") || set("DISPLAY") || set("WAYLAND_DISPLAY")) return {};
    return "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set): run under xvfb-run, set "
           "SDL_VIDEODRIVER=offscreen for an invisible window (screenshots), or use --headless";
}

void ScriptedPointer::BeforeFrame(int frame) const {
    for (const PointerGesture& g : _gestures) {
        const int moved = g.frame + g.moveFrames, lift = moved + g.holdFrames;
        if (frame < g.frame || frame > lift) continue;
        const engine::Vector2 from(g.fromX, g.fromY), to(g.toX, g.toY);
        if (frame == g.frame) {
            engine::Input::FeedPointerDown(from);
        } else if (frame == lift) {
            engine::Input::FeedPointerUp(to);
        } else if (frame <= moved) {
            const float t = static_cast<float>(frame - g.frame) / static_cast<float>(g.moveFrames);
            engine::Input::FeedPointerMove(from + (to - from) * t);
        }
    }
}

OutcomeWatcher::OutcomeWatcher() {
    GameManager* game = GameManager::Instance();
    if (!game) return;
    _hasGame = true;
    if (const LevelManager* levels = LevelManager::Instance())
        _outcome.level = levels->CurrentLevelIndex() + 1;
    auto track = [this](const char* state) {
        return [this, state](int index) {
            _outcome.level = index + 1;
            _outcome.state = state;
        };
    };
    _connections.push_back(game->LevelStartEvent.Connect(track("running")));
    _connections.push_back(game->LevelCompletedEvent.Connect(track("won")));
    _connections.push_back(game->LevelFailEvent.Connect(track("lost")));
}

RunOutcome OutcomeWatcher::Outcome(int framesRun) const {
    RunOutcome o = _outcome;
    o.frames = framesRun;
    if (const GameManager* game = GameManager::Instance()) o.kills = game->KilledEnemyCount();
    return o;
}

std::string FormatOutcome(const RunOutcome& o, bool json) {
    if (json)
        return "{\"level\": " + std::to_string(o.level) + ", \"outcome\": \"" + o.state +
               "\", \"frames\": " + std::to_string(o.frames) + ", \"kills\": " + std::to_string(o.kills) +
               "}";
    return "level " + std::to_string(o.level) + ": " + o.state + " after " + std::to_string(o.frames) +
           " frames, " + std::to_string(o.kills) + (o.kills == 1 ? " kill" : " kills");
}

int RunHeadless(GameRuntime& runtime, const AppOptions& options, const std::function<void(int)>& beforeFrame,
                const std::function<void(int)>& afterFrame) {
    engine::Time::UseManualRealtime(true);
    // Headless frames gather what would be drawn, like a windowed run, without drawing it.
    engine::RenderSystem::InstallNull(runtime.scene);
    const ScriptedPointer pointer(options.gestures);
    for (int frame = 0; frame < options.frames; ++frame) {
        pointer.BeforeFrame(frame);
        if (beforeFrame) beforeFrame(frame);
        runtime.loop.Step(options.frameTime);
        if (afterFrame) afterFrame(frame);
    }
    return 0;
}
