#include "game/flow/LevelManager.h"

#include <string>

#include "game/flow/GameConfig.h"
#include "game/flow/GameConfigProvider.h"
#include "game/flow/GroupResetter.h"
#include "game/flow/Level.h"
#include "game/flow/LevelCompleteDetector.h"
#include "game/flow/LevelDataProvider.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/MainPlayerProvider.h"
#include "game/player/Player.h"
#include "game/presentation/BloodProjectorCreator.h"
#include "platform/core/Log.h"
#include "platform/navigation/NavMesh.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/GameObject.h"

void LevelManager::Awake() {
    // Not registered here on purpose: Instance() finds it by the scene search on first use.
    _bloodProjectorCreator = engine::Handle(BloodProjectorCreator::Instance());
    _currentLevelIndex = engine::PlayerPrefs::GetInt(CurrentLevelKey, 0);
    if (_currentLevelIndex < 0) {
        engine::Log::Error("Saved \"" + std::string(CurrentLevelKey) + "\" is negative (" +
                           std::to_string(_currentLevelIndex) + "); playing from the first level");
        _currentLevelIndex = 0;
    }
    if (_currentLevelIndex > MaxLevelIndex) {
        engine::Log::Error("Saved \"" + std::string(CurrentLevelKey) + "\" is beyond the last level index (" +
                           std::to_string(_currentLevelIndex) + "); playing level " +
                           std::to_string(MaxLevelIndex + 1));
        _currentLevelIndex = MaxLevelIndex;
    }
    if (LevelCompleteDetector* detector = _levelCompleteDetector.Get()) {
        detector->LevelCompletedEvent.Subscribe(this, &LevelManager::OnLevelCompleted);
        detector->LevelProgressUpdateEvent.Subscribe(this, &LevelManager::OnLevelProgressUpdate);
        detector->LevelFailedEvent.Subscribe(this, &LevelManager::OnLevelFailed);
    }
    if (MainPlayerProvider* provider = MainPlayerProvider::Instance())
        _player = engine::Handle(provider->GetPlayer());
}

void LevelManager::LoadLevel(int levelIndex) {
    LevelLoader* loader = _levelLoader.Get();
    LevelDataProvider* provider = _levelDataProvider.Get();
    if (!loader || !provider) {
        engine::Log::Error("LevelManager on '" + name() + "' needs its LevelLoader and LevelDataProvider");
        return;
    }
    loader->UnloadCurrentLevel();
    _levelDataPrefab = provider->GetLevelData(levelIndex);
    const engine::Prefab* prefab = _levelDataPrefab ? _levelDataPrefab->levelPrefab.Get() : nullptr;
    if (_levelDataPrefab && !prefab)
        engine::Log::Error("The level catalogue entry for level index " + std::to_string(levelIndex) +
                           " has no level template");
    engine::Transform* root = loader->LoadLevel(prefab);
    _levelInstance = root ? engine::Handle<engine::GameObject>(&root->gameObject()) : nullptr;
    if (root) InitFinishLine(*root, *prefab);
    BakeNavigationMesh(root != nullptr);
    if (GameConfig* config = GameConfigProvider::Config()) config->SetCurrentLevel(_currentLevelIndex + 1);
    LevelLoadedEvent.Raise();
    if (Player* player = _player.Get())
        if (GroupResetter* resetter = player->GetGroupResetter()) resetter->Reset();
    if (!_bloodProjectorCreator) _bloodProjectorCreator = engine::Handle(BloodProjectorCreator::Instance());
    if (BloodProjectorCreator* blood = _bloodProjectorCreator.Get()) blood->Reset();
}

void LevelManager::BakeNavigationMesh(bool hasLevel) {
    // The old level is still in the scene until the end of this frame; the bake leaves out objects
    // being destroyed, so the mesh holds the new level's colliders only.
    engine::NavMesh& mesh = scene().Service<engine::NavMesh>();
    if (hasLevel)
        mesh.Bake();
    else
        mesh.Release();
}

void LevelManager::InitFinishLine(engine::Transform& levelRoot, const engine::Prefab& levelPrefab) {
    const Level* level = levelRoot.gameObject().GetComponent<Level>();
    const engine::Transform* finish = level ? level->FinishPlaceholder() : nullptr;
    if (!finish) {
        engine::Log::Error("Level template '" + levelPrefab.Path() +
                           "' has no Level component with a finish placeholder");
        return;
    }
    if (LevelCompleteDetector* detector = _levelCompleteDetector.Get()) detector->Init(finish->Position().z);
}

int LevelManager::NextIndex() const {
    // The last index replays itself rather than wrapping to a negative one.
    return _currentLevelIndex < MaxLevelIndex ? _currentLevelIndex + 1 : MaxLevelIndex;
}

void LevelManager::LoadNextLevel() {
    _currentLevelIndex = NextIndex();
    LoadLevel(_currentLevelIndex);
}

void LevelManager::OnLevelCompleted() {
    engine::PlayerPrefs::SetInt(CurrentLevelKey, NextIndex());
    // Written at once by the store's writer thread (the frame does not wait for the disk sync): the
    // write is asked for before the level-up event, so whatever its listeners save is written after
    // it, in order, and progress survives the app being killed on the level-up panel.
    engine::PlayerPrefs::SaveInBackground();
    LevelUpEvent.Raise(NextIndex());
}

void LevelManager::OnLevelProgressUpdate(float ratio) {
    LevelProgressUpdateEvent.Raise(ratio);
}

void LevelManager::OnLevelFailed() {
    LevelFailedEvent.Raise();
}

void LevelManager::VisitFields(engine::FieldVisitor& v) {
    v.Field("_levelLoader", _levelLoader);
    v.Field("_levelDataProvider", _levelDataProvider);
    v.Field("_levelCompleteDetector", _levelCompleteDetector);
}
