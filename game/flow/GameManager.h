#pragma once
// GameManager: the spine of a play session. On the first frame it loads the saved level and shows the
// tutorial; the first touch after frame 30 starts play. It keeps IsGameStarted, the one play flag
// (input, steering, guns, progress and failure act only while it is true), reacts to the level
// manager's outcomes and the result screens' buttons, and raises the four level events with the
// 0-based index of the level concerned. While the first-launch camera flight plays, touches do not
// start play; a press held through its end must be lifted first. Registers itself at creation.
// Frame thread only.
#include "library/analytics/GameEventSources.h"
#include "library/services/Singleton.h"
#include "platform/core/Event.h"

class CutSceneController;
class LevelManager;
class UIController;

class GameManager : public Singleton<GameManager>, public TazuLabs::Analytics::IGameLevelEvents {
public:
    // Frames (since the application started) after which a touch starts the first level.
    static constexpr int FirstTouchFrame = 30;

    engine::Event<int> LevelStartEvent;     // a level begins to be played
    engine::Event<int> LevelFailEvent;      // the level in play is lost
    engine::Event<int> LevelRestartEvent;   // replay pressed, before the reload
    engine::Event<int> LevelCompletedEvent; // the level in play is won (after the level-up event)

    // The same four events, as the analytics layer hears them.
    engine::Event<int>& GetLevelStartEvent() override { return LevelStartEvent; }
    engine::Event<int>& GetLevelFailEvent() override { return LevelFailEvent; }
    engine::Event<int>& GetLevelRestartEvent() override { return LevelRestartEvent; }
    engine::Event<int>& GetLevelCompletedEvent() override { return LevelCompletedEvent; }

    bool IsGameStarted() const { return _isGameStarted; }
    // Enemies killed in the current level (0 at every start).
    int KilledEnemyCount() const { return _killedEnemyCount; }
    void AddKilledEnemy() { ++_killedEnemyCount; }

    void OnGameStart();
    void OnLoadNextLevel();
    void OnReplay();
    void OnLevelProgressUpdate(float completeRatio);
    void OnLevelUp(int nextLevelIndex);
    void OnGameOver();

    // True until the first touch has started play (the tutorial is up).
    bool IsWaitingForFirstTouch() const { return _waitingForFirstTouch; }

    void Start() override;
    void Update() override;

protected:
private:
    int CurrentIndex() const;
    void ShowLevelNumber();
    // True while the flight plays, and afterwards while a press made during it is still held.
    bool TouchIgnoredForCutScene();

    engine::Handle<UIController> _uiController;
    engine::Handle<LevelManager> _levelManager;
    engine::Handle<CutSceneController> _cutScene; // absent in scenes without the flight
    bool _ignoreHeldPress = false;
    bool _isGameStarted = false;
    bool _waitingForFirstTouch = true;
    int _killedEnemyCount = 0;
};

// The play flag as every gated reader asks it (input, steering, guns, progress): the flag of `game`,
// the session controller the reader found when it was created, or of the scene's GameManager when
// that one is gone or was never found; false when the scene has none. Frame thread.
bool IsGameStarted(const engine::Handle<GameManager>& game = {});
