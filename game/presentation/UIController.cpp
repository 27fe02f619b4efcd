/*
 * Binds the session's controls to handlers and switches its panels. Awake wires the toggle and
 * buttons once; after that the Show, Hide and Set methods are driven from outside, while button
 * clicks leave as two events. SetShown carries the panel switching and skips empty handles, so a
 * scene may leave a panel out. Both result screens refresh their kill counts through
 * UpdateKillCounts.
 */
#include "game/presentation/UIController.h"

#include <string>

#include "game/flow/GameManager.h"
#include "game/presentation/LevelText.h"
#include "game/presentation/MainPlayerProgressHandler.h"
#include "game/presentation/VibrationManager.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Shortcuts.h"

namespace {
// The parameters are copied into the coroutine and the callback is a plain function pointer, so
// nothing refers to the caller's frame, which is gone when the wait ends.
engine::Coroutine AfterSeconds(float seconds, UIController* self, void (*then)(UIController*)) {
    co_await engine::WaitForSeconds(seconds);
    then(self);
}
} // namespace

void UIController::Awake() {
    Singleton<UIController>::Awake();
    // A missing value counts as on; a stored value other than 1 counts as off.
    const bool isOn = engine::PlayerPrefs::GetInt(VibrationManager::IsVibrationOn, 1) == 1;
    // Set before the handler is attached, so it raises nothing.
    if (engine::Toggle* toggle = _hapticBtn.Get()) {
        toggle->SetIsOnWithoutNotify(isOn);
        toggle->OnValueChanged.Subscribe(this, &UIController::OnHapticBtnClicked);
    }
    for (const auto& button : _nextLevelButtons)
        if (button) button->OnClick.Subscribe(this, &UIController::OnNextLevelBtnClick);
    for (const auto& button : _replayButtons)
        if (button) button->OnClick.Subscribe(this, &UIController::OnReplayBtnClick);
    // Called even without a toggle, so the icons and the device's haptics match the saved choice
    // from the start. It also writes the value back, so a first run stores 1.
    ApplyHapticState(isOn);
}

void UIController::SetShown(const engine::Handle<engine::GameObject>& panel, bool shown) {
    if (engine::GameObject* go = panel.Get()) go->SetActive(shown);
}

void UIController::ApplyHapticState(bool isOn) {
    SetShown(_hapticOn, isOn);
    SetShown(_hapticOff, !isOn);
    VibrationManager::OnHapticStateChanged(isOn);
}

// The state is applied before the pulse is requested, so switching on can be felt at once.
void UIController::OnHapticBtnClicked(bool isOn) {
    ApplyHapticState(isOn);
    VibrationManager::Haptic(engine::HapticPreset::MediumImpact);
}

void UIController::ShowTutorial() {
    SetShown(_tutorialPanel, true);
}
void UIController::HideTutorial() {
    SetShown(_tutorialPanel, false);
}

void UIController::SetLevel(int n) {
    if (LevelText* text = _levelText.Get()) text->SetLevelIndex(n);
}

void UIController::SetLevelProgress(float p) {
    if (MainPlayerProgressHandler* progress = _levelProgressController.Get()) progress->SetProgress(p, false);
}

void UIController::ShowLevelUp() {
    SetShown(_gameOverPanel, false);
    SetShown(_levelUpPanel, true);
    UpdateKillCounts();
}

// The kill count is read after the delay, so kills counted during the wait are included.
void UIController::ShowGameOver() {
    StartCoroutine(AfterSeconds(_gameOverPopupShowDelay, this, [](UIController* self) {
        SetShown(self->_gameOverPanel, true);
        self->UpdateKillCounts();
    }));
}

// Shows "x0" when there is no GameManager.
void UIController::UpdateKillCounts() {
    const GameManager* gm = GameManager::Instance();
    const std::string text = "x" + std::to_string(gm ? gm->KilledEnemyCount() : 0);
    for (const auto& label : _killedEnemies) {
        engine::Text* t = label.Get();
        if (!t) continue;
        if (engine::Transform* parent = t->transform().Parent()) {
            // Stops an earlier pop first, as it would go on changing the scale that is reset here.
            engine::TweensOf(*parent).KillTweensOf(*parent);
            // The parent is scaled, so whatever sits beside the label pops with it. Zero scale
            // keeps it hidden through the 0.3 s delay; the pop ends 0.8 s after this call.
            parent->SetLocalScale(engine::Vector3(0));
            engine::TweenScale(*parent, KillCountPopScale, KillCountPopDuration)
                .SetEase(engine::Ease::OutBack)
                .SetDelay(KillCountPopDelay);
        }
        t->SetText(text);
    }
}

void UIController::HideResultPanels() {
    SetShown(_levelUpPanel, false);
    SetShown(_gameOverPanel, false);
}

// The panels are hidden before the event is raised, so a panel that a subscriber shows stays
// visible.
void UIController::OnNextLevelBtnClick() {
    HideResultPanels();
    NextLevelBtnClickedEvent.Raise();
}

void UIController::OnReplayBtnClick() {
    HideResultPanels();
    ReplayBtnClickedEvent.Raise();
}

void UIController::VisitFields(engine::FieldVisitor& v) {
    v.Field("_levelProgressController", _levelProgressController);
    v.Field("_levelText", _levelText);
    v.Field("_hudPanel", _hudPanel);
    v.Field("_levelUpPanel", _levelUpPanel);
    v.Field("_gameOverPanel", _gameOverPanel);
    v.Field("_tutorialPanel", _tutorialPanel);
    v.Field("_hapticBtn", _hapticBtn);
    v.Field("_hapticOn", _hapticOn);
    v.Field("_hapticOff", _hapticOff);
    v.Field("_gameOverPopupShowDelay", _gameOverPopupShowDelay, engine::NonNegative);
    v.Field("_killedEnemies", _killedEnemies);
    v.Field("_nextLevelButtons", _nextLevelButtons);
    v.Field("_replayButtons", _replayButtons);
}
