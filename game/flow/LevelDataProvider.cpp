/*
 * Resolves level requests against the catalogue, going on to a table of random entries filled at
 * creation once the index runs past the end. A request first yields to the designer override, then
 * tries the catalogue, then the table. Pointers returned lead into the shared catalogue asset, not
 * to copies.
 */
#include "game/flow/LevelDataProvider.h"

#include "platform/scene/GameObject.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"

void LevelDataProvider::Awake() {
    GenerateRandomLevels();
}

int LevelDataProvider::CatalogueCount() const {
    return _levelData ? _levelData->Count() : 0;
}

void LevelDataProvider::GenerateRandomLevels() {
    engine::Random::InitState(0);
    const int count = CatalogueCount();
    for (int& entry : _randomLevels) {
        // The upper bound is exclusive, so two levels allow only entry 1; redrawing on a repeat
        // would then never end, hence the count check.
        int draw = engine::Random::Range(1, count);
        if (count > 2)
            while (draw == _previousRandomIndex)
                draw = engine::Random::Range(1, count);
        entry = draw;
        _previousRandomIndex = draw;
    }
}

const LevelData* LevelDataProvider::GetLevelData(int index) const {
    const int count = CatalogueCount();
    if (count == 0) {
        engine::Log::Error("LevelDataProvider on '" + name() + "' has no level catalogue entries");
        return nullptr;
    }
    const int i = _fixedLevelIndex >= 0 ? _fixedLevelIndex : index;
    if (i >= 0 && i < count) return &_levelData->levels[static_cast<std::size_t>(i)];
    // Past the catalogue. A one-entry catalogue has no continuation to draw from (every draw would
    // be entry 1, which does not exist), so it keeps playing its only level.
    if (count < 2 || i < 0) return &_levelData->levels.front();
    // The slot follows the absolute index: with 5 levels, index 7 reads slot 7, and so does 107.
    return &_levelData->levels[static_cast<std::size_t>(
        _randomLevels[static_cast<std::size_t>(i % RandomLevelCount)])];
}

int LevelDataProvider::ReplaceTemplate(const engine::Prefab& old,
                                       const std::shared_ptr<engine::Prefab>& fresh) {
    if (!_levelData || !fresh) return 0;
    int replaced = 0;
    for (LevelData& entry : _levelData->levels)
        if (entry.levelPrefab.Get() == &old) {
            // Entries are changed in place, so LevelData pointers already handed out stay valid.
            entry.levelPrefab.asset = fresh;
            ++replaced;
        }
    return replaced;
}

void LevelDataProvider::VisitFields(engine::FieldVisitor& v) {
    v.Field("_levelData", _levelData);
    v.Field("_fixedLevelIndex", _fixedLevelIndex,
            engine::Between(-1, (_levelData ? _levelData->Count() : 0) - 1));
}
