#pragma once
// Building scene objects from loaded assets. Frame thread only.
//
// The whole object tree is built inside one construction batch: objects, components, then every
// designer field (prefab values, then instance overrides, then references resolved by path). Only
// then Awake/OnEnable run, depth-first in tree order (stable by execution order), on active objects.
// On an AssetError nothing of the new tree wakes: what was built is destroyed at the end of the frame
// and the error reaches the caller.
#include <string_view>
#include <vector>

#include "platform/assets/AssetDatabase.h"
#include "platform/assets/Prefab.h"
#include "platform/core/Math.h"
#include "platform/scene/Scene.h"

namespace engine {

// Builds the prefab under parent (null = scene root) with the root's authored local placement and
// returns its root object (valid for this frame; keep a Handle).
GameObject& Instantiate(Scene& scene, const Prefab& prefab, Transform* parent = nullptr);
// Same, then places the root at a world position and rotation.
GameObject& Instantiate(Scene& scene, const Prefab& prefab, const Vector3& position,
                        const Quaternion& rotation, Transform* parent = nullptr);

// Loads a scene file (path relative to the database's root) and builds its root objects into scene.
// Returns the new roots (valid for this frame).
std::vector<GameObject*> LoadScene(Scene& scene, std::string_view path,
                                   AssetDatabase& db = AssetDatabase::Main());
// Builds an already loaded scene asset.
std::vector<GameObject*> LoadScene(Scene& scene, const Prefab& sceneAsset);

// Checks every field value and reference of a prefab or scene asset by building it in a private
// scratch scene that never wakes (component constructors run, Awake does not). Throws AssetError.
// For content checks and tools; the game's own loads check as they go.
void Validate(const Prefab& asset);

} // namespace engine
