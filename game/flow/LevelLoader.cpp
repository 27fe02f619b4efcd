#include "game/flow/LevelLoader.h"

#include <string>

#include "platform/assets/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"

engine::Transform* LevelLoader::LoadLevel(const engine::Prefab* levelPrefab) {
    if (!levelPrefab) return nullptr;
    engine::Transform* container = _levelContainer.Get();
    if (!container) {
        engine::Log::Error("LevelLoader on '" + name() + "' has no level container");
        return nullptr;
    }
    try {
        engine::GameObject& root = engine::Instantiate(scene(), *levelPrefab, container);
        root.transform().SetLocalPosition(engine::Vector3(0));
        return &root.transform();
    } catch (const engine::AssetError& e) {
        // A broken template must not take the session down: no level this time, and the designer
        // gets the file and the place in it.
        engine::Log::Error(std::string("Level template could not be built: ") + e.what());
        return nullptr;
    }
}

void LevelLoader::UnloadCurrentLevel() {
    engine::Transform* container = _levelContainer.Get();
    if (!container) return;
    // The first child that is not already going away: two loads within one frame must not leave the
    // first new instance behind.
    for (engine::Transform* child : container->Children()) {
        if (child->gameObject().IsDestroying()) continue;
        scene().Destroy(&child->gameObject());
        return;
    }
}
