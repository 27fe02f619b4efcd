/*
 * Runs the stun as a single delayed call: a throw sets the flag and trail and starts the timer,
 * whose end resets both and raises the event. Start replaces the default duration when a config
 * exists. A kill or the component's destruction stops the timer, so FinishStun no longer runs.
 */
#include "game/enemies/EnemyStunHandler.h"

#include "game/enemies/Catchable.h"
#include "game/enemies/EnemyKilledDetector.h"
#include "game/flow/GameConfigProvider.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Shortcuts.h"

void EnemyStunHandler::Awake() {
    if (Catchable* catchable = _catchable.Get())
        catchable->ThrowEvent.Subscribe(this, &EnemyStunHandler::OnThrow);
    if (EnemyKilledDetector* detector = _enemyKilledDetector.Get())
        detector->KilledEvent.Subscribe(this, &EnemyStunHandler::OnKilled);
}

void EnemyStunHandler::Start() {
    if (const GameConfig* config = GameConfigProvider::Config()) _stunDuration = config->enemyStunDuration();
}

void EnemyStunHandler::OnDestroy() {
    if (Catchable* catchable = _catchable.Get())
        catchable->ThrowEvent.Unsubscribe(this, &EnemyStunHandler::OnThrow);
    if (EnemyKilledDetector* detector = _enemyKilledDetector.Get())
        detector->KilledEvent.Unsubscribe(this, &EnemyStunHandler::OnKilled);
    _stunTween.Kill();
}

void EnemyStunHandler::SetTrail(bool on) {
    if (engine::TrailRenderer* trail = _trailRenderer.Get()) {
        trail->SetEnabled(on);
        // Drops the points of an earlier flight, so that a new trail does not start from the old
        // one.
        trail->Clear();
    }
}

void EnemyStunHandler::OnThrow() {
    SetTrail(true);
    _isStunned = true;
    // Otherwise the earlier timer would still fire: with 1.5 s and a second throw at 1.0 s, the
    // stun would end at 1.5 s instead of 2.5 s.
    _stunTween.Kill();
    _stunTween = engine::TweensOf(transform())
                     .DelayedCall(
                         _stunDuration, [this] { FinishStun(); }, true)
                     .SetTarget(this);
}

void EnemyStunHandler::FinishStun() {
    _isStunned = false;
    SetTrail(false);
    StunFinishedEvent.Raise();
}

void EnemyStunHandler::OnKilled() {
    _stunTween.Kill();
}

void EnemyStunHandler::VisitFields(engine::FieldVisitor& v) {
    v.Field("_catchable", _catchable);
    v.Field("_enemyKilledDetector", _enemyKilledDetector);
    v.Field("_trailRenderer", _trailRenderer);
    v.Field("_stunDuration", _stunDuration);
}
