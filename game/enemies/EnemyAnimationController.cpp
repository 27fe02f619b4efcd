/*
 * Translates enemy events into animator parameters, layer weight and camera shake. The animation
 * controller subscribes in Awake and routes weight changes from the chase, shot and grab handlers
 * through PrepareToShoot, which owns the single weight tween; the newest request therefore
 * replaces the one before. The camera shaker listens separately to the killed detector and drops
 * its subscription at the first death. Both classes undo their subscriptions in OnDestroy,
 * matching Awake.
 */
#include "game/enemies/EnemyAnimationController.h"

#include "game/enemies/Catchable.h"
#include "game/enemies/EnemyChasingController.h"
#include "game/enemies/EnemyKilledDetector.h"
#include "game/enemies/EnemyShootHandler.h"
#include "game/enemies/EnemyStunHandler.h"
#include "game/presentation/ShakeableTransform.h"
#include "library/utilities/CustomTweenExtensions.h"
#include "platform/scene/GameObject.h"

int EnemyAnimationController::IsCaughtParameterId() {
    static const int id = engine::Animator::StringToHash("IsCaught");
    return id;
}

int EnemyAnimationController::ShootParameterId() {
    static const int id = engine::Animator::StringToHash("Shoot");
    return id;
}

void EnemyAnimationController::VisitFields(engine::FieldVisitor& v) {
    AnimationController::VisitFields(v);
    v.Field("_killedDetector", _killedDetector);
    v.Field("_catchable", _catchable);
    v.Field("_enemyStunHandler", _enemyStunHandler);
    v.Field("_enemyShootHandler", _enemyShootHandler);
    v.Field("_chasingController", _chasingController);
}

void EnemyAnimationController::Awake() {
    // Without an animator the index keeps its -1, and PrepareToShoot then leaves the weight alone.
    if (engine::Animator* animator = _animator.Get())
        _shootingLayerIndex = animator->GetLayerIndex("Shooting");
    if (auto* chasing = _chasingController.Get()) {
        chasing->ChasingStartedEvent.Subscribe(this, &EnemyAnimationController::OnChasingStarted);
        chasing->ChasingStoppedEvent.Subscribe(this, &EnemyAnimationController::OnChasingStopped);
    }
    if (auto* shooter = _enemyShootHandler.Get())
        shooter->ShootEvent.Subscribe(this, &EnemyAnimationController::OnShoot);
    if (auto* catchable = _catchable.Get())
        catchable->CaughtEvent.Subscribe(this, &EnemyAnimationController::OnCaught);
    if (auto* stun = _enemyStunHandler.Get())
        stun->StunFinishedEvent.Subscribe(this, &EnemyAnimationController::OnStunFinished);
    if (auto* killed = _killedDetector.Get())
        killed->KilledEvent.Subscribe(this, &EnemyAnimationController::OnKilled);
}

void EnemyAnimationController::OnDestroy() {
    if (auto* chasing = _chasingController.Get()) {
        chasing->ChasingStartedEvent.Unsubscribe(this, &EnemyAnimationController::OnChasingStarted);
        chasing->ChasingStoppedEvent.Unsubscribe(this, &EnemyAnimationController::OnChasingStopped);
    }
    if (auto* shooter = _enemyShootHandler.Get())
        shooter->ShootEvent.Unsubscribe(this, &EnemyAnimationController::OnShoot);
    if (auto* catchable = _catchable.Get())
        catchable->CaughtEvent.Unsubscribe(this, &EnemyAnimationController::OnCaught);
    if (auto* stun = _enemyStunHandler.Get())
        stun->StunFinishedEvent.Unsubscribe(this, &EnemyAnimationController::OnStunFinished);
    if (auto* killed = _killedDetector.Get())
        killed->KilledEvent.Unsubscribe(this, &EnemyAnimationController::OnKilled);
    // The tween changes the animator over time, so it must not go on after this component is
    // destroyed.
    _layerWeightTweener.Kill();
}

void EnemyAnimationController::PrepareToShoot(float duration, float weight) {
    // Killed first, so two tweens cannot pull the same layer toward different weights: a chase
    // stopped 0.2 s into its raise drops the remaining 0.3 s and starts falling.
    _layerWeightTweener.Kill();
    engine::Animator* animator = _animator.Get();
    if (!animator || _shootingLayerIndex < 0) return;
    // A zero duration writes the weight before returning and leaves no tween behind; 0.5 goes to
    // the tween.
    if (duration <= 0.001f)
        animator->SetLayerWeight(_shootingLayerIndex, weight);
    else
        _layerWeightTweener =
            CustomTweenExtensions::AnimateLayerWeight(*animator, _shootingLayerIndex, weight, duration);
}

void EnemyAnimationController::OnShoot() {
    if (engine::Animator* animator = _animator.Get()) animator->SetTrigger(ShootParameterId());
    // A shot by a free enemy leaves the layer weight as it is.
    if (const Catchable* catchable = _catchable.Get(); catchable && catchable->IsCaught())
        PrepareToShoot(1, 0);
}

void EnemyAnimationController::OnCaught() {
    if (engine::Animator* animator = _animator.Get()) animator->SetBool(IsCaughtParameterId(), true);
    // Snapping to 0 first gives the raise a fixed starting point; without it a chasing enemy,
    // whose weight is already 1, would show no raise.
    PrepareToShoot(0, 0);
    PrepareToShoot(1.3f, 1);
}

void EnemyAnimationController::OnStunFinished() {
    if (engine::Animator* animator = _animator.Get()) animator->SetBool(IsCaughtParameterId(), false);
}

void EnemyCameraShaker::VisitFields(engine::FieldVisitor& v) {
    v.Field("_killedDetector", _killedDetector);
}

void EnemyCameraShaker::Awake() {
    // Looked up once; when no provider exists the handle stays empty and a death passes without a
    // shake.
    if (CameraShakeProvider* provider = CameraShakeProvider::Instance())
        _shakeableTransform = engine::Handle<ShakeableTransform>(provider->GetShakeableTransform());
    if (auto* killed = _killedDetector.Get())
        killed->KilledEvent.Subscribe(this, &EnemyCameraShaker::OnKilled);
}

void EnemyCameraShaker::OnDestroy() {
    if (auto* killed = _killedDetector.Get())
        killed->KilledEvent.Unsubscribe(this, &EnemyCameraShaker::OnKilled);
}

void EnemyCameraShaker::OnKilled() {
    EnemyKilledDetector* killed = _killedDetector.Get();
    if (!killed) return;
    // Dropped before the reason is examined, so a death by bullet also uses up the one reaction,
    // and a repeated KilledEvent cannot add trauma again.
    killed->KilledEvent.Unsubscribe(this, &EnemyCameraShaker::OnKilled);
    if (killed->KillReason() != EnemyKillReason::HitWall) return;
    if (ShakeableTransform* shake = _shakeableTransform.Get()) shake->AddMiddleTrauma();
}
