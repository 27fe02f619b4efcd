/*
 * Translates damage events into two displays: a bar that stays up and a border flash that comes
 * and goes. Both read the health component after it has been reduced, so they show the state left
 * by the hit. Level-up and Reset take the bar away again.
 */
#include "game/player/HealthVisualController.h"

#include "game/flow/LevelManager.h"
#include "game/player/HealthController.h"
#include "game/presentation/AbstractProgressBar.h"
#include "game/presentation/ScreenWrongActionFeedback.h"
#include "platform/scene/GameObject.h"

void HealthVisualController::Awake() {
    _screenWrongActionFeedback = engine::Handle(ScreenWrongActionFeedback::Instance());
    if (HealthController* health = _healthController.Get())
        health->DamageEvent.Subscribe(this, &HealthVisualController::OnDamage);
}

void HealthVisualController::Start() {
    // Without a level manager the bar is simply not hidden on a win.
    if (LevelManager* levels = LevelManager::Instance())
        levels->LevelUpEvent.Subscribe(this, &HealthVisualController::OnLevelUp);
}

void HealthVisualController::OnLevelUp(int /*nextLevel*/) {
    TazuLabs::AbstractProgressBar* bar = _healthBar.Get();
    if (bar && bar->gameObject().ActiveSelf()) bar->Hide(false);
}

void HealthVisualController::OnDamage() {
    const HealthController* health = _healthController.Get();
    if (!health) return;
    if (TazuLabs::AbstractProgressBar* bar = _healthBar.Get()) {
        // Show() is called only for an inactive bar, so further hits just move the value.
        if (!bar->gameObject().ActiveSelf()) bar->Show();
        bar->SetValue(health->Percent());
    }
    // With the default range, a quarter of health left gives 0.1 + 0.75 * 0.3 = 0.325.
    const float alpha = _transparencyRange.Lerp(1.0f - health->Percent());
    if (ScreenWrongActionFeedback* border = _screenWrongActionFeedback.Get()) {
        border->SetBorderMaxAlpha(alpha);
        border->ShowAndHide();
    }
}

void HealthVisualController::Reset() {
    if (TazuLabs::AbstractProgressBar* bar = _healthBar.Get()) {
        bar->Hide(false);
        bar->SetValueImmediately(1);
    }
}

void HealthVisualController::VisitFields(engine::FieldVisitor& v) {
    v.Field("_healthController", _healthController);
    v.Field("_healthBar", _healthBar);
    v.Field("_transparencyRange", _transparencyRange);
}
