/*
 * Decides afresh in each Update whether a free enemy aims and fires or holds fire, and keeps no
 * state of its own beyond the rest rotation. The catch and kill events stop the gun themselves,
 * because Update returns early once IsFree is false and would no longer do it. Turning goes
 * through TurnTo and firing through the shoot handler. Handles are looked up and tested at each
 * use, so an enemy with a part unset does less instead of failing.
 */
#include "game/enemies/RangeShooter.h"

#include "game/enemies/Catchable.h"
#include "game/enemies/EnemyKilledDetector.h"
#include "game/enemies/EnemyShootHandler.h"
#include "game/enemies/EnemyStunHandler.h"
#include "game/enemies/EnemyVisionController.h"
#include "game/flow/GameConfigProvider.h"
#include "game/flow/GameManager.h"
#include "game/flow/MainPlayerProvider.h"
#include "game/player/Player.h"
#include "platform/core/Log.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Shortcuts.h"

void RangeShooter::Awake() {
    if (Catchable* catchable = _catchable.Get())
        catchable->CaughtEvent.Subscribe(this, &RangeShooter::OnCaught);
    if (EnemyStunHandler* stun = _stunHandler.Get())
        stun->StunFinishedEvent.Subscribe(this, &RangeShooter::OnStunFinished);
    if (EnemyKilledDetector* detector = _killedDetector.Get())
        detector->KilledEvent.Subscribe(this, &RangeShooter::OnKilled);
    if (!_visionController)
        engine::Log::Error("RangeShooter on '" + gameObject().Name() +
                           "': no _visionController set, so the enemy never sees the player and holds fire");
}

// Taken before the first Update can turn the body. Without a body the rest rotation stays
// identity.
void RangeShooter::Start() {
    if (const Catchable* catchable = _catchable.Get())
        if (const engine::Rigidbody* body = catchable->Body()) _restRotation = body->Rotation();
}

void RangeShooter::OnCaught() {
    if (EnemyShootHandler* shooter = _shootHandler.Get()) shooter->StopShoot(false);
}

// The gun is stopped before the body is looked up, so a killed enemy without a body still ceases
// fire; it just does not fall.
void RangeShooter::OnKilled() {
    Catchable* catchable = _catchable.Get();
    if (EnemyShootHandler* shooter = _shootHandler.Get()) shooter->StopShoot(false);
    engine::Rigidbody* body = catchable ? catchable->Body() : nullptr;
    if (!body) return;
    const EnemyKilledDetector* detector = _killedDetector.Get();
    engine::Log::Info("Range: " + body->gameObject().Name() + " killed (" +
                      (detector && detector->KillReason() == EnemyKillReason::Bullet ? "bullet" : "impact") +
                      ")");
    // Down where it died: the body stops taking part and is laid on the ground.
    body->SetIsKinematic(true);
    // Kinematic comes first, so that the physics step does not pull against the two tweens that
    // now move the body.
    engine::Transform& t = body->transform();
    const engine::Vector3 at = t.Position();
    // The height 0.4 is absolute, not relative to where the enemy died, so it suits ground near y
    // = 0; x and z are kept.
    engine::TweenMove(t, {at.x, 0.4f, at.z}, 0.35f);
    // Multiplying on the right pitches the body about its own x axis, so it goes down the same way
    // whatever its heading. Both tweens take 0.35 s and end together.
    engine::TweenRotate(t, t.Rotation() * engine::Euler(-90, 0, 0), 0.35f);
}

// The reset ends the grab, so IsFree can hold again and Update resumes. A killed enemy stays out
// of it through the detector's test in IsFree.
void RangeShooter::OnStunFinished() {
    if (Catchable* catchable = _catchable.Get()) catchable->Reset();
}

// A missing catchable counts as not free, while a missing killed detector counts as alive.
bool RangeShooter::IsFree() const {
    const Catchable* catchable = _catchable.Get();
    const EnemyKilledDetector* detector = _killedDetector.Get();
    return catchable && !catchable->IsCaught() && !catchable->IsThrown() &&
           !(detector && detector->IsKilled());
}

// Covers a fixed share of the remaining angle per call, so the turn slows toward its end. With a
// factor of 0.1 and 90° to go, the first call turns 9°, the next 8.1°, and after ten calls about
// 31° remain.
void RangeShooter::TurnTo(const engine::Quaternion& rotation) {
    engine::Rigidbody* body = _catchable ? _catchable->Body() : nullptr;
    if (body) body->SetRotation(engine::Slerp(body->Rotation(), rotation, _turnFactor));
}

void RangeShooter::FacePlayer() {
    const MainPlayerProvider* provider = MainPlayerProvider::Instance();
    const Player* player = provider ? provider->GetPlayer() : nullptr;
    const engine::Rigidbody* body = _catchable ? _catchable->Body() : nullptr;
    if (!player || !body) return;
    engine::Vector3 toPlayer = player->transform().Position() - body->Position();
    // Dropping the height difference keeps the enemy upright when the player stands higher or
    // lower.
    toPlayer.y = 0;
    // Closer than 0.001 units horizontally there is no direction to normalize, so the heading
    // stays.
    if (engine::SqrMagnitude(toPlayer) < 1e-6f) return;
    TurnTo(engine::LookRotation(engine::Normalized(toPlayer), engine::axis::Up));
}

void RangeShooter::HoldFire() {
    if (EnemyShootHandler* shooter = _shootHandler.Get(); shooter && shooter->IsShooting())
        shooter->StopShoot(false);
}

void RangeShooter::Update() {
    EnemyShootHandler* shooter = _shootHandler.Get();
    if (!shooter || !IsFree()) return;
    const MainPlayerProvider* provider = MainPlayerProvider::Instance();
    const Player* player = provider ? provider->GetPlayer() : nullptr;
    // Before play starts, or with the player missing or dead, the enemy keeps its present heading;
    // it turns back to rest only in the unseen case below.
    if (!IsGameStarted() || !player || player->IsDead()) {
        HoldFire();
        return;
    }
    const EnemyVisionController* vision = _visionController.Get();
    if (!vision || !vision->IsPlayerSeen()) {
        // Unseen, the player may walk up and grab: the enemy looks down the range again.
        HoldFire();
        TurnTo(_restRotation);
        return;
    }
    FacePlayer();
    // A burst under way or in preparation is left to run; starting again each frame would disturb
    // it.
    if (shooter->IsShooting() || shooter->IsPreparing()) return;
    const GameConfig* config = GameConfigProvider::Config();
    shooter->StartShoot(false, config ? config->prepareForShootDuration() : 0.4f, false);
}

void RangeShooter::VisitFields(engine::FieldVisitor& v) {
    v.Field("_catchable", _catchable);
    v.Field("_shootHandler", _shootHandler);
    v.Field("_stunHandler", _stunHandler);
    v.Field("_killedDetector", _killedDetector);
    v.Field("_visionController", _visionController);
    v.Field("_turnFactor", _turnFactor);
}
