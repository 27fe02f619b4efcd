#pragma once
// LevelManager: keeps the index of the level in play (saved under "CurrentLevel" for the next
// launch), replaces the level instance on every load and relays the completion detector's outcomes
// as its own events. Found through the scene search (it does not register itself at creation).
// Frame thread only.
#include "library/analytics/GameEventSources.h"
#include "library/services/Singleton.h"
#include "platform/core/Event.h"

namespace engine {
class Prefab;
class Transform;
} // namespace engine
class BloodProjectorCreator;
class LevelCompleteDetector;
class LevelDataProvider;
class LevelLoader;
class Player;
struct LevelData;

class LevelManager : public Singleton<LevelManager>, public TazuLabs::Analytics::ILevelOutcomeEvents {
public:
    static constexpr const char* CurrentLevelKey = "CurrentLevel";
    // The highest level index: its number (index + 1) still fits an int.
    static constexpr int MaxLevelIndex = 2147483646;

    engine::Event<> LevelLoadedEvent;              // a level instance has just been created
    engine::Event<int> LevelUpEvent;               // the level was won; index of the next level
    engine::Event<float> LevelProgressUpdateEvent; // progress of the level in play, 0..1
    engine::Event<> LevelFailedEvent;              // the level was lost

    // The outcomes, as the analytics layer hears them.
    engine::Event<int>& GetLevelUpEvent() override { return LevelUpEvent; }
    engine::Event<>& GetLevelFailedEvent() override { return LevelFailedEvent; }

    // 0-based index of the level in play (the saved index is one ahead between a win and the
    // next-level button).
    int CurrentLevelIndex() const { return _currentLevelIndex; }
    // Replaces the level instance with the catalogue entry for `levelIndex` (the index itself is not
    // changed here; see LoadNextLevel).
    void LoadLevel(int levelIndex);
    void LoadCurrentLevel() { LoadLevel(_currentLevelIndex); }
    void LoadNextLevel();

    void OnLevelCompleted();
    void OnLevelProgressUpdate(float ratio);
    void OnLevelFailed();

    // The level instance created last (null before the first load or once destroyed).
    engine::GameObject* CurrentLevelInstance() const { return _levelInstance.Get(); }
    const LevelData* CurrentLevelData() const { return _levelDataPrefab; }

    void Awake() override;
    void VisitFields(engine::FieldVisitor& v) override;

protected:
private:
    // Tells the completion detector where this level's finish line lies.
    void InitFinishLine(engine::Transform& levelRoot, const engine::Prefab& levelPrefab);
    // The index after the current one, held at MaxLevelIndex.
    int NextIndex() const;
    // A navigation mesh of the level just created (none without a level).
    void BakeNavigationMesh(bool hasLevel);

    engine::Handle<LevelLoader> _levelLoader;
    engine::Handle<LevelDataProvider> _levelDataProvider;
    engine::Handle<LevelCompleteDetector> _levelCompleteDetector;
    const LevelData* _levelDataPrefab = nullptr; // points into the catalogue asset the provider holds
    engine::Handle<engine::GameObject> _levelInstance;
    int _currentLevelIndex = 0;
    engine::Handle<Player> _player;
    engine::Handle<BloodProjectorCreator> _bloodProjectorCreator;
};
