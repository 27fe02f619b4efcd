#include <string>
#include <string_view>

#include "FuzzTargets.h"
#include "game/flow/GameComponents.h"
#include "game/flow/GameConfig.h"
#include "game/flow/GameSceneServices.h"
#include "game/flow/LevelData.h"
#include "library/serialization/GameStateCheckpointLoader.h"
#include "platform/assets/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"

namespace fuzz {
namespace {

using namespace engine;

// One database over the game's own assets, so fuzzed text can reference real prefabs and configs.
AssetDatabase& Database() {
    static AssetDatabase db(SR_FUZZ_ASSETS_DIR);
    return db;
}

void Prepare() {
    static const bool ready = [] {
        Log::SetConsoleEnabled(false);
        RegisterAllComponentTypes();
        return true;
    }();
    (void)ready;
}

// Builds the tree (Awake runs on its components), then lets one frame's end destroy it.
template <class Build> void InScene(Build&& build) {
    Scene scene;
    AddGameSceneServices(scene);
    Scene::SetCurrent(&scene);
    try {
        build(scene);
    } catch (const AssetError&) {
    }
    for (Transform* root : std::vector<Transform*>(scene.Roots()))
        scene.Destroy(&root->gameObject());
    scene.RunEndOfFrame();
    Scene::SetCurrent(nullptr);
}

void Checkpoint(std::string_view text) {
    std::shared_ptr<TazuLabs::GameStateCheckpoint::GameStateCheckpoint> checkpoint;
    try {
        checkpoint = Database().FromText<TazuLabs::GameStateCheckpoint::GameStateCheckpoint>(
            "checkpoints/fuzz.json", text);
    } catch (const AssetError&) {
        return;
    }
    // The real loader component writes the entries (into the in-memory store: no file is open).
    InScene([&](Scene& scene) {
        GameObject& go = scene.CreateObject("Checkpoint");
        go.SetActive(false);
        go.AddComponent<TazuLabs::GameStateCheckpoint::GameStateCheckpointLoader>().SetCheckpoint(checkpoint);
        go.SetActive(true);
    });
}

template <class T> void Data(const char* name, std::string_view text) {
    try {
        (void)Database().FromText<T>(name, text);
    } catch (const AssetError&) {
    }
}

} // namespace

int FuzzAssetLoader(const std::uint8_t* data, std::size_t size) {
    Prepare();
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 6) {
    case 0: // a scene file
        InScene([&](Scene& scene) { LoadScene(scene, *Database().SceneFromText("scenes/fuzz.json", text)); });
        break;
    case 1: // a prefab, built on its own
        InScene(
            [&](Scene& scene) { Instantiate(scene, *Database().PrefabFromText("prefabs/fuzz.json", text)); });
        break;
    case 2: // a level template, built under a container as the level loader does, and checked
        InScene([&](Scene& scene) {
            auto level = Database().PrefabFromText("levels/fuzz.json", text);
            Validate(*level);
            Instantiate(scene, *level, &scene.CreateObject("Levels").transform());
        });
        break;
    case 3:
        Data<GameConfig>("config/fuzz.json", text);
        break;
    case 4:
        Data<ReorderableLevelData>("config/fuzz_levels.json", text);
        break;
    default:
        Checkpoint(text);
        break;
    }
    Database().UnloadUnused();
    return 0;
}

} // namespace fuzz

FUZZ_TARGET(fuzz::FuzzAssetLoader)
