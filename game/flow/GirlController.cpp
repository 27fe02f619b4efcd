/*
 * Keeps the character's face, speech bubble and railing in step with the level. Start sets the sad
 * look directly, then a delayed Subscribe ties the later changes to the level manager's load and
 * level-up events.
 */
#include "game/flow/GirlController.h"

#include "game/flow/GirlAnimationController.h"
#include "game/flow/LevelManager.h"
#include "game/flow/MessageTooltip.h"
#include "library/timers/TazuTimer.h"
#include "platform/scene/GameObject.h"

void GirlController::Start() {
    if (auto* animation = _animationController.Get()) animation->Reset();
    SetRailingShown(true);
    // Bound to this component: the call is dropped if the component goes away first.
    TazuLabs::TazuTimer::DelayedCallback(SubscribeDelay, this, &GirlController::Subscribe);
}

void GirlController::Subscribe() {
    // A level manager set through the fields wins; the scene's instance is only the fallback.
    if (!_levelManager) _levelManager = engine::Handle(LevelManager::Instance());
    if (LevelManager* levels = _levelManager.Get()) {
        levels->LevelLoadedEvent.Subscribe(this, &GirlController::OnLevelLoaded);
        levels->LevelUpEvent.Subscribe(this, &GirlController::OnLevelUp);
        // Stays false when no level manager was found, and Subscribe is not retried.
        _listening = true;
    }
    // Start leaves the bubble alone, and a load that finished before the subscription was not
    // heard, so the first showing happens here.
    if (auto* tooltip = _messageTooltip.Get()) tooltip->Show();
}

void GirlController::OnLevelLoaded() {
    if (auto* tooltip = _messageTooltip.Get()) tooltip->Show();
    SetRailingShown(true);
    if (auto* animation = _animationController.Get()) animation->Reset();
}

void GirlController::OnLevelUp(int /*nextLevelIndex*/) {
    if (auto* animation = _animationController.Get()) animation->Happy();
    if (auto* tooltip = _messageTooltip.Get()) tooltip->Hide();
    SetRailingShown(false);
}

void GirlController::SetRailingShown(bool shown) {
    if (engine::Transform* railing = _railing.Get()) railing->gameObject().SetActive(shown);
}

void GirlController::VisitFields(engine::FieldVisitor& v) {
    v.Field("_animationController", _animationController);
    v.Field("_levelManager", _levelManager);
    v.Field("_messageTooltip", _messageTooltip);
    v.Field("_railing", _railing);
}
