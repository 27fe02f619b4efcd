/*
 * Runs the session as a relay between the level manager, the UI and outside listeners. Start hooks
 * up the events and loads the level, Update waits for the first touch, and from then on the
 * handlers flip the play flag and raise the matching level event. Handles are checked before each
 * use, so a scene without a UI or level manager still runs.
 */
#include "game/flow/GameManager.h"

#include "game/flow/CutSceneController.h"
#include "game/flow/LevelManager.h"
#include "game/presentation/UIController.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"

void GameManager::Start() {
    engine::Time::SetTargetFrameRate(60);
    _uiController = engine::Handle(UIController::Instance());
    _levelManager = engine::Handle(LevelManager::Instance());
    _cutScene = engine::Handle(scene().FindObjectOfType<CutSceneController>());
    if (UIController* ui = _uiController.Get()) {
        ui->NextLevelBtnClickedEvent.Subscribe(this, &GameManager::OnLoadNextLevel);
        ui->ReplayBtnClickedEvent.Subscribe(this, &GameManager::OnReplay);
    }
    if (LevelManager* levels = _levelManager.Get()) {
        levels->LevelProgressUpdateEvent.Subscribe(this, &GameManager::OnLevelProgressUpdate);
        levels->LevelUpEvent.Subscribe(this, &GameManager::OnLevelUp);
        levels->LevelFailedEvent.Subscribe(this, &GameManager::OnGameOver);
        // Loading comes after the subscriptions, so that an event raised during the load already
        // reaches this object.
        levels->LoadCurrentLevel();
    } else {
        engine::Log::Error("GameManager found no LevelManager in the scene");
    }
    if (UIController* ui = _uiController.Get()) ui->ShowTutorial();
    ShowLevelNumber();
}

void GameManager::Update() {
    if (!_waitingForFirstTouch) return;
    // Asked before the frame check so that a flight playing in the earliest frames is noticed too.
    if (TouchIgnoredForCutScene()) return;
    // Frame 30 itself is still refused; 31 is the first frame on which a press counts.
    if (engine::Time::FrameCount() <= FirstTouchFrame || !engine::Input::GetMouseButton(0)) return;
    _waitingForFirstTouch = false; // this check never runs again in this scene
    if (UIController* ui = _uiController.Get()) ui->HideTutorial();
    OnGameStart();
}

bool GameManager::TouchIgnoredForCutScene() {
    const CutSceneController* cutScene = _cutScene.Get();
    if (cutScene && cutScene->IsPlaying()) {
        // Set whether or not a finger is down; the first frame after the flight without a press
        // clears it.
        _ignoreHeldPress = true;
        return true;
    }
    // A finger that went down during the flight (maybe to skip it) must not start play when it ends.
    if (_ignoreHeldPress && engine::Input::GetMouseButton(0)) return true;
    _ignoreHeldPress = false;
    return false;
}

int GameManager::CurrentIndex() const {
    const LevelManager* levels = _levelManager.Get();
    return levels ? levels->CurrentLevelIndex() : 0;
}

void GameManager::ShowLevelNumber() {
    if (UIController* ui = _uiController.Get()) ui->SetLevel(CurrentIndex() + 1);
}

void GameManager::OnGameStart() {
    // The count is reset before LevelStartEvent is raised, so its listeners see zero kills and a
    // running game.
    _killedEnemyCount = 0;
    _isGameStarted = true;
    ShowLevelNumber();
    LevelStartEvent.Raise(CurrentIndex());
}

void GameManager::OnLoadNextLevel() {
    // The load must come first, since OnGameStart reads the index from the level manager for both
    // the label and the event.
    if (LevelManager* levels = _levelManager.Get()) levels->LoadNextLevel();
    OnGameStart();
}

void GameManager::OnReplay() {
    LevelRestartEvent.Raise(CurrentIndex());
    if (LevelManager* levels = _levelManager.Get()) levels->LoadCurrentLevel();
    OnGameStart();
}

void GameManager::OnLevelProgressUpdate(float completeRatio) {
    if (UIController* ui = _uiController.Get()) ui->SetLevelProgress(completeRatio);
}

void GameManager::OnLevelUp(int /*nextLevelIndex*/) {
    // Cleared before the UI call and the event, so that code reached from either sees play as
    // stopped. This also stops LevelCompleteDetector from reporting the same finish on its next
    // update.
    _isGameStarted = false;
    if (UIController* ui = _uiController.Get()) ui->ShowLevelUp();
    LevelCompletedEvent.Raise(CurrentIndex());
}

void GameManager::OnGameOver() {
    _isGameStarted = false;
    if (UIController* ui = _uiController.Get()) ui->ShowGameOver();
    LevelFailEvent.Raise(CurrentIndex());
}

bool IsGameStarted(const engine::Handle<GameManager>& game) {
    const GameManager* manager = game.Get();
    // Covers readers whose handle was empty or whose manager has been destroyed.
    if (!manager) manager = GameManager::Instance();
    return manager && manager->IsGameStarted();
}
