#pragma once
// LevelDataProvider: turns a 0-based level index into a catalogue entry: the catalogue in order, then
// an endless pseudo-random continuation that never picks the first level and, with more than two
// levels, never repeats a level twice in a row. The continuation is drawn once, at creation, from the
// engine-wide generator re-seeded with 0, so it is the same on every run. Frame thread only.
#include <array>
#include <memory>

#include "game/flow/LevelData.h"
#include "platform/scene/Component.h"

class LevelDataProvider : public engine::Component {
public:
    static constexpr int RandomLevelCount = 100;

    void Awake() override;
    // The entry to play at `index` (>= 0); null when the catalogue is empty. With a single entry,
    // every index past it plays that entry.
    const LevelData* GetLevelData(int index) const;

    int CatalogueCount() const;
    const std::array<int, RandomLevelCount>& RandomLevels() const { return _randomLevels; }
    // Designer override for trying one level: >= 0 makes every request return that entry.
    void SetFixedLevelIndex(int index) { _fixedLevelIndex = index; }
    void SetLevelData(std::shared_ptr<ReorderableLevelData> data) { _levelData.asset = std::move(data); }
    // Live reload: every catalogue entry whose template is `old` plays `fresh` (a newer copy of the
    // same file) from now on; the instance in play is not touched. Returns how many entries changed.
    int ReplaceTemplate(const engine::Prefab& old, const std::shared_ptr<engine::Prefab>& fresh);
    // Draws the continuation again (what creation does).
    void GenerateRandomLevels();

    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::AssetRef<ReorderableLevelData> _levelData;
    int _fixedLevelIndex = -1;
    std::array<int, RandomLevelCount> _randomLevels{};
    int _previousRandomIndex = 0;
};
