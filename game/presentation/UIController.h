#pragma once
// UIController: the screens of a session: tutorial hint, level number and progress, the level-up and
// game-over panels with their buttons and kill counts, and the vibration toggle (remembered under
// "IsVibrationOn"). Driven by GameManager; registers itself at creation. Frame thread only.
#include <vector>

#include "library/services/Singleton.h"
#include "platform/core/Event.h"
#include "platform/ui/Widgets.h"

class LevelText;
class MainPlayerProgressHandler;

class UIController : public Singleton<UIController> {
public:
    engine::Event<> ReplayBtnClickedEvent;
    engine::Event<> NextLevelBtnClickedEvent;

    static constexpr float KillCountPopDelay = 0.3f;    // seconds before a kill count pops in
    static constexpr float KillCountPopDuration = 0.5f; // seconds of the pop
    static constexpr float KillCountPopScale = 1.2f;

    void ShowTutorial();
    void HideTutorial();
    // n: the number shown (index + 1).
    void SetLevel(int n);
    // Jumps the progress slider to p (0..1).
    void SetLevelProgress(float p);
    // Hides the game-over panel, shows the level-up panel and its kill counts now.
    void ShowLevelUp();
    // Shows the game-over panel and its kill counts after the popup delay (0.1 s).
    void ShowGameOver();

    // Bound to the controls.
    void OnNextLevelBtnClick();
    void OnReplayBtnClick();
    void OnHapticBtnClicked(bool isOn);

    void Awake() override;
    void VisitFields(engine::FieldVisitor& v) override;

protected:
private:
    void ApplyHapticState(bool isOn);
    void UpdateKillCounts();
    void HideResultPanels();
    static void SetShown(const engine::Handle<engine::GameObject>& panel, bool shown);

    engine::Handle<MainPlayerProgressHandler> _levelProgressController;
    engine::Handle<LevelText> _levelText;
    engine::Handle<engine::GameObject> _hudPanel;
    engine::Handle<engine::GameObject> _levelUpPanel;
    engine::Handle<engine::GameObject> _gameOverPanel;
    engine::Handle<engine::GameObject> _tutorialPanel;
    engine::Handle<engine::Toggle> _hapticBtn;
    engine::Handle<engine::GameObject> _hapticOn;
    engine::Handle<engine::GameObject> _hapticOff;
    float _gameOverPopupShowDelay = 0.1f;
    std::vector<engine::Handle<engine::Text>> _killedEnemies;
    // The buttons whose clicks these handlers are bound to.
    std::vector<engine::Handle<engine::Button>> _nextLevelButtons;
    std::vector<engine::Handle<engine::Button>> _replayButtons;
};
