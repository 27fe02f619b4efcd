/*
 * Drives two animator layers from game events: a catch, a throw, a finished level and a death each
 * reach a handler that sets a trigger and adjusts layer weights. Awake looks up the layer indices
 * and subscribes; OnDestroy unsubscribes and stops the tweens. The handlers share two tweens: one
 * fades the catching layer, the other waits out a push before starting that fade, so a new grab
 * has to cancel what the last throw left pending.
 */
#include "game/player/PlayerAnimationController.h"

#include "game/flow/GameManager.h"
#include "game/player/CatchAndThrowController.h"
#include "game/player/HealthController.h"
#include "library/utilities/CustomTweenExtensions.h"
#include "platform/scene/GameObject.h"

namespace {
int Hash(const char* name) {
    return engine::Animator::StringToHash(name);
}
} // namespace

// The function-local static hashes the name on the first call and reuses the result afterwards;
// the three getters below work the same way.
int PlayerAnimationController::HoldTriggerHash() {
    static const int id = Hash("Hold");
    return id;
}
int PlayerAnimationController::PushTriggerHash() {
    static const int id = Hash("Push");
    return id;
}
int PlayerAnimationController::DancingTriggerHash() {
    static const int id = Hash("Dancing");
    return id;
}
int PlayerAnimationController::DyingTriggerHash() {
    static const int id = Hash("Dying");
    return id;
}

void PlayerAnimationController::VisitFields(engine::FieldVisitor& v) {
    AnimationController::VisitFields(v);
    v.Field("_catchAndThrowController", _catchAndThrowController);
    v.Field("_healthController", _healthController);
}

void PlayerAnimationController::Awake() {
    // Without an animator both indices stay at -1, which the weight methods take as nothing to do.
    if (engine::Animator* animator = _animator.Get()) {
        _catchingAndThrowingLayerIndex = animator->GetLayerIndex("CatchingAndThrowing");
        _dancingAndDyingLayerIndex = animator->GetLayerIndex("DancingAndDying");
    }
    if (auto* catcher = _catchAndThrowController.Get()) {
        catcher->CaughtEvent.Subscribe(this, &PlayerAnimationController::Hold);
        catcher->ThrownEvent.Subscribe(this, &PlayerAnimationController::Push);
    }
    if (auto* health = _healthController.Get())
        health->DeathEvent.Subscribe(this, &PlayerAnimationController::Die);
    SubscribeToGameManager();
}

void PlayerAnimationController::Start() {
    SubscribeToGameManager(); // the session may be created after the player
}

void PlayerAnimationController::SubscribeToGameManager() {
    // Both Awake and Start come here; once a manager is held the second call returns, so Dance is
    // not subscribed twice.
    if (_gameManager) return;
    _gameManager = engine::Handle<GameManager>(GameManager::Instance());
    if (auto* game = _gameManager.Get())
        game->LevelCompletedEvent.Subscribe(this, &PlayerAnimationController::Dance);
}

void PlayerAnimationController::OnDestroy() {
    if (auto* catcher = _catchAndThrowController.Get()) {
        catcher->CaughtEvent.Unsubscribe(this, &PlayerAnimationController::Hold);
        catcher->ThrownEvent.Unsubscribe(this, &PlayerAnimationController::Push);
    }
    if (auto* game = _gameManager.Get())
        game->LevelCompletedEvent.Unsubscribe(this, &PlayerAnimationController::Dance);
    if (auto* health = _healthController.Get())
        health->DeathEvent.Unsubscribe(this, &PlayerAnimationController::Die);
    _layerWeightTweener.Kill();
    // The pending callback captures this, so it has to be stopped before the component is gone.
    _delayTween.Kill();
}

float PlayerAnimationController::GetCatchLayerWeight() const {
    const engine::Animator* animator = _animator.Get();
    return animator && _catchingAndThrowingLayerIndex >= 0
               ? animator->GetLayerWeight(_catchingAndThrowingLayerIndex)
               : 0;
}

void PlayerAnimationController::ChangeCatchLayerWeight(float weight, float duration) {
    // Stopped ahead of the early return and of both branches, since an old fade would keep writing
    // over the new weight.
    _layerWeightTweener.Kill();
    engine::Animator* animator = _animator.Get();
    if (!animator || _catchingAndThrowingLayerIndex < 0) return;
    // A duration of 0, as Dance, Die and Reset pass, sets the weight within this call;
    // CatchFadeSeconds goes through a tween.
    if (duration < 0.001f)
        animator->SetLayerWeight(_catchingAndThrowingLayerIndex, weight);
    else
        _layerWeightTweener = CustomTweenExtensions::AnimateLayerWeight(
            *animator, _catchingAndThrowingLayerIndex, weight, duration);
}

void PlayerAnimationController::SetEndPoseWeight(float weight) {
    engine::Animator* animator = _animator.Get();
    if (animator && _dancingAndDyingLayerIndex >= 0)
        animator->SetLayerWeight(_dancingAndDyingLayerIndex, weight);
}

void PlayerAnimationController::Hold() {
    // Thrown at 0 s, the fade-out is due at 0.8 s; a grab at 0.5 s cancels it here, or the layer
    // would drop while the new enemy is held.
    _delayTween.Kill();
    _isPushing = false;
    ChangeCatchLayerWeight(1, CatchFadeSeconds);
    if (engine::Animator* animator = _animator.Get()) animator->SetTrigger(HoldTriggerHash());
}

void PlayerAnimationController::Push() {
    // Stays true after the push has faded out, until the next Hold or Reset; PlayerIKController
    // reads it to release the hands.
    _isPushing = true;
    if (engine::Animator* animator = _animator.Get()) animator->SetTrigger(PushTriggerHash());
    _delayTween.Kill();
    // With no grab in between, the weight starts down 0.8 s after the throw and reaches 0 at about
    // 1.1 s.
    _delayTween = engine::TweenManager::Of(scene()).DelayedCall(
        PushSeconds, [this] { ChangeCatchLayerWeight(0, CatchFadeSeconds); }, this, true);
}

void PlayerAnimationController::Dance(int /*levelIndex*/) {
    SetEndPoseWeight(1);
    if (engine::Animator* animator = _animator.Get()) animator->SetTrigger(DancingTriggerHash());
    ChangeCatchLayerWeight(0, 0);
}

void PlayerAnimationController::Die() {
    SetEndPoseWeight(1);
    if (engine::Animator* animator = _animator.Get()) animator->SetTrigger(DyingTriggerHash());
    ChangeCatchLayerWeight(0, 0);
}

void PlayerAnimationController::Reset() {
    _isPushing = false;
    _layerWeightTweener.Kill();
    // Dance and Die leave this layer at full weight, so it has to be lowered here before the next
    // level.
    SetEndPoseWeight(0);
    ChangeCatchLayerWeight(0, 0);
    if (engine::Animator* animator = _animator.Get()) animator->Rebind();
}
