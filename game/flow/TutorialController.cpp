/*
 * Drives a two-step tutorial from the player's catch and throw events. Start listens for a catch
 * only; the catch handler opens the first blocker and swaps that subscription for one to the
 * throw, whose handler opens the second. Each step thus runs once, in that order.
 */
#include "game/flow/TutorialController.h"

#include "game/player/CatchAndThrowController.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/tween/Shortcuts.h"

void TutorialController::Start() {
    // The level template cannot reference the player: found in the scene.
    _catchAndThrowController = engine::Handle(scene().FindObjectOfType<CatchAndThrowController>());
    // Scaled to nothing rather than deactivated; OnCaught later grows it to full size.
    if (engine::GameObject* hint = _secondMessage.Get()) hint->transform().SetLocalScale(engine::Vector3(0));
    if (CatchAndThrowController* catcher = _catchAndThrowController.Get())
        catcher->CaughtEvent.Subscribe(this, &TutorialController::OnCaught);
}

// The level may be destroyed at either step, so both subscriptions are dropped; the catcher is not
// part of the level template and can outlive this object.
void TutorialController::OnDestroy() {
    if (CatchAndThrowController* catcher = _catchAndThrowController.Get()) {
        catcher->CaughtEvent.Unsubscribe(this, &TutorialController::OnCaught);
        catcher->ThrownEvent.Unsubscribe(this, &TutorialController::OnThrown);
    }
}

void TutorialController::OnCaught() {
    if (CatchAndThrowController* catcher = _catchAndThrowController.Get()) {
        catcher->CaughtEvent.Unsubscribe(this, &TutorialController::OnCaught);
        // Subscribed only now, so a throw before the first catch cannot open the second blocker.
        catcher->ThrownEvent.Subscribe(this, &TutorialController::OnThrown);
    }
    if (engine::GameObject* blocker = _firstBlocker.Get()) blocker->SetActive(false);
    if (engine::GameObject* hint = _secondMessage.Get())
        engine::TweenScale(hint->transform(), 1.0f, HintDuration)
            .SetDelay(HintDelay)
            .SetEase(engine::Ease::OutBack);
}

void TutorialController::OnThrown() {
    if (engine::GameObject* blocker = _secondBlocker.Get()) blocker->SetActive(false);
    if (CatchAndThrowController* catcher = _catchAndThrowController.Get())
        catcher->ThrownEvent.Unsubscribe(this, &TutorialController::OnThrown);
}

void TutorialController::VisitFields(engine::FieldVisitor& v) {
    v.Field("_firstMessage", _firstMessage);
    v.Field("_secondMessage", _secondMessage);
    v.Field("_firstBlocker", _firstBlocker);
    v.Field("_secondBlocker", _secondBlocker);
}
