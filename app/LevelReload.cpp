#include "app/LevelReload.h"

#include <memory>

#include "game/flow/LevelData.h"
#include "game/flow/LevelDataProvider.h"
#include "game/flow/LevelManager.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/assets/Instantiate.h"
#include "platform/core/Log.h"

namespace {

ReloadResult Fail(std::string message) {
    engine::Log::Error(message);
    return {false, std::move(message)};
}

// The template file of the level in play, or empty.
std::string CurrentTemplatePath(const LevelManager& levels) {
    const LevelData* entry = levels.CurrentLevelData();
    return entry && entry->levelPrefab ? entry->levelPrefab->Path() : std::string();
}

// Reads `path` and everything it places from disk, and checks every field value and reference.
// Throws AssetError.
std::shared_ptr<engine::Prefab> LoadChecked(engine::AssetDatabase& db, const std::string& path) {
    std::shared_ptr<engine::Prefab> prefab = db.LoadPrefab(path);
    engine::Validate(*prefab);
    return prefab;
}

} // namespace

ReloadResult ReloadCurrentLevel(engine::Scene& scene) {
    engine::Scene* previous = engine::Scene::Current();
    engine::Scene::SetCurrent(&scene);
    struct Restore {
        engine::Scene* scene;
        ~Restore() { engine::Scene::SetCurrent(scene); }
    } restore{previous};
    LevelManager* levels = LevelManager::Instance();
    auto* catalogue = scene.FindObjectOfType<LevelDataProvider>();
    if (!levels || !catalogue) return Fail("Nothing to reload: this scene has no level manager");
    const LevelData* entry = levels->CurrentLevelData();
    const std::string path = CurrentTemplatePath(*levels);
    if (path.empty()) return Fail("Nothing to reload: no level is loaded");
    engine::AssetDatabase& main = engine::AssetDatabase::Main();
    std::shared_ptr<engine::Prefab> fresh;
    try {
        // A scratch database first: a broken file changes nothing, not even the cache.
        engine::AssetDatabase scratch(main.Root());
        LoadChecked(scratch, path);
        // Then for real. Data assets stay shared: scene components change them at run time (the
        // ground's colour per level), and the new level must use the same ones.
        main.ForgetPrefabs();
        fresh = LoadChecked(main, path);
    } catch (const engine::AssetError& e) {
        return Fail(std::string("Level not reloaded: ") + e.what());
    }
    catalogue->ReplaceTemplate(*entry->levelPrefab, fresh);
    engine::LogCapture capture;
    levels->LoadCurrentLevel();
    for (const engine::LogRecord& r : capture.Records())
        if (r.level == engine::LogLevel::Error) return {false, "Level reloaded with an error: " + r.text};
    const std::string done = "Level reloaded: " + path;
    engine::Log::Info(done);
    return {true, done};
}

LevelReloader::LevelReloader(engine::Scene& scene) : _scene(scene) {
    // First among the after-Update hooks: the level is replaced where a button press would replace
    // it, before agents move and before anything draws.
    _hook = scene.AddHook(
        engine::FramePhase::AfterUpdate,
        [this] {
            if (!_pending) return;
            _pending = false;
            _last = ReloadCurrentLevel(_scene);
            ++_generation;
        },
        -1000);
}

LevelReloader::~LevelReloader() {
    _scene.RemoveHook(_hook);
}

void LevelReloader::Request() {
    if (onRequest) onRequest();
    _pending = true;
}
