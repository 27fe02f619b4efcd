#pragma once
// The level catalogue: an ordered list of level templates that designers edit and reorder (a data
// asset, shared read-only by the scene once loaded). Index 0 is the first level. Frame thread only.
#include <vector>

#include "platform/assets/Prefab.h"
#include "platform/scene/Fields.h"

// One catalogue entry: the template of a level (its root carries a Level component).
struct LevelData {
    engine::AssetRef<engine::Prefab> levelPrefab;

    void VisitFields(engine::FieldVisitor& v) { v.Field("levelPrefab", levelPrefab); }
};

struct ReorderableLevelData {
    std::vector<LevelData> levels;

    int Count() const { return static_cast<int>(levels.size()); }
    void VisitFields(engine::FieldVisitor& v) { v.Field("levels", levels); }
};
