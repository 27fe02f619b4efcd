#include "app/Startup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "game/flow/GameComponents.h"
#include "library/serialization/GameEncryptionKeyInitializer.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/assets/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/RenderSystem.h"

namespace {

std::filesystem::path FindAssets(const AppOptions& options) {
    if (!options.assetsDir.empty()) return options.assetsDir;
    for (const char* candidate : {"assets", "../assets", "../../assets"})
        if (std::filesystem::exists(std::filesystem::path(candidate) / "scenes")) return candidate;
    return SR_SOURCE_ASSETS_DIR;
}

struct Tap {
    int frame = 0;
    engine::Vector2 position{0};
    int hold = 1;
};

// "FRAME:X,Y[:HOLD]" -> Tap; false on a malformed text.
bool ParseTap(const std::string& text, Tap& tap) {
    char sep1 = 0, comma = 0;
    std::istringstream in(text);
    if (!(in >> tap.frame >> sep1 >> tap.position.x >> comma >> tap.position.y) || sep1 != ':' ||
        comma != ',')
        return false;
    char sep2 = 0;
    if (in >> sep2) {
        if (sep2 != ':' || !(in >> tap.hold)) return false;
    }
    return tap.frame >= 0 && tap.hold >= 1;
}

} // namespace

std::unique_ptr<GameRuntime> StartGame(const AppOptions& options, std::string& error) {
    RegisterAllComponentTypes();
    engine::Random::InitState(options.seed.value_or(
        static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())));
    std::error_code ec;
    std::filesystem::create_directories(options.dataDir, ec);
    if (ec) {
        error = "Cannot create the data folder " + options.dataDir.string() + ": " + ec.message();
        return nullptr;
    }
    // The store opens before anything reads it; a damaged file is moved aside by Open() itself.
    if (!engine::PlayerPrefs::Open(options.dataDir)) {
        error = "Cannot open the preferences store in " + options.dataDir.string();
        return nullptr;
    }
    // The encryption key is handed over before the scene loads; without one only encrypted entries
    // are unavailable (the game's own entries are plain).
    TazuLabs::GameStateCheckpoint::GameEncryptionKeyInitializer::Initialize(options.dataDir);
    engine::AssetDatabase::Main().SetRoot(FindAssets(options));
    auto runtime = std::make_unique<GameRuntime>();
    engine::Scene::SetCurrent(&runtime->scene);
    try {
        engine::LoadScene(runtime->scene, options.scene);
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

int RunHeadless(GameRuntime& runtime, const AppOptions& options) {
    engine::Time::UseManualRealtime(true);
    // Headless frames gather what would be drawn, like a windowed run, without drawing it.
    engine::RenderSystem::InstallNull(runtime.scene);
    std::multimap<int, Tap> taps;
    for (const auto& text : options.taps) {
        Tap tap;
        if (!ParseTap(text, tap)) {
            engine::Log::Error("Bad --tap value '" + text + "': expected FRAME:X,Y[:HOLD_FRAMES]");
            return 2;
        }
        taps.emplace(tap.frame, tap);
    }
    std::multimap<int, Tap> releases;
    for (int frame = 0; frame < options.frames; ++frame) {
        for (auto [it, end] = taps.equal_range(frame); it != end; ++it) {
            engine::Input::FeedPointerDown(it->second.position);
            releases.emplace(frame + it->second.hold, it->second);
        }
        for (auto [it, end] = releases.equal_range(frame); it != end; ++it)
            engine::Input::FeedPointerUp(it->second.position);
        runtime.loop.Step(options.frameTime);
    }
    return 0;
}
