/*
 * Decides what an enemy does by reacting to events and delegating the work to its other
 * components. Sightings, neighbours' points and bumps go into PayAttention, which leads, after a
 * reaction delay or at once, to MoveToAttentionPoint and so to shooting and chasing. When the
 * chase ends, OnChasingStopped sends the enemy back to its post, and arrival there restarts its
 * path. A grab or kill shuts these activities down; a throw prepares the next search and the end
 * of the stun starts it. The caught and killed states are checked where late events could
 * otherwise set the body walking again.
 */
#include "game/enemies/EnemyController.h"

#include "game/enemies/AttentionCatcherController.h"
#include "game/enemies/AttentionMessage.h"
#include "game/enemies/Catchable.h"
#include "game/enemies/EnemyChasingController.h"
#include "game/enemies/EnemyKilledDetector.h"
#include "game/enemies/EnemyListProvider.h"
#include "game/enemies/EnemyShootHandler.h"
#include "game/enemies/EnemyStunHandler.h"
#include "game/enemies/EnemyVisionController.h"
#include "game/enemies/EventWiring.h"
#include "game/enemies/MoveAlongPath.h"
#include "game/enemies/NavigationController.h"
#include "game/enemies/NavigationControllerBehaviour.h"
#include "game/enemies/WithPlayerCollisionDetector.h"
#include "game/flow/GameConfig.h"
#include "game/flow/GameConfigProvider.h"
#include "game/flow/GameManager.h"
#include "game/player/Player.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

using engine::Vector3;

namespace {
// Tuning of the current difficulty, or the defaults without a configuration.
const EnemyDifficultyConfig& Difficulty() {
    // Static because a reference to it is returned and must stay valid after the call.
    static const EnemyDifficultyConfig defaults;
    const GameConfig* config = GameConfigProvider::Config();
    return config ? config->CurrentDifficulty() : defaults;
}
float MoveToBaseSpeed() {
    const GameConfig* config = GameConfigProvider::Config();
    return config ? config->moveToBaseSpeed : GameConfig().moveToBaseSpeed;
}
} // namespace

void EnemyController::Awake() {
    _moveAlongPath = engine::Handle(GetComponent<MoveAlongPath>());
    Subscribe(true);
    if (auto* behaviour = GetComponent<NavigationControllerBehaviour>()) {
        _navigationBehaviour = engine::Handle(behaviour);
        behaviour->GetNavigationController(); // created now if it does not exist yet
    }
    // Serves as the post to return to when no active path supplies a start point.
    _initialPosition = transform().Position();
}

void EnemyController::Start() {
    if (EnemyListProvider* list = EnemyListProvider::Instance()) list->AddEnemy(&transform());
}

void EnemyController::OnDestroy() {
    if (EnemyListProvider* list = EnemyListProvider::Instance()) list->RemoveEnemy(&transform());
    // The pending call captures this, so it must not fire after the component is gone.
    _delayBeforeAttack.Kill();
    RemoveNavigationListener();
    Subscribe(false);
}

NavigationController* EnemyController::Navigation() const {
    NavigationControllerBehaviour* behaviour = _navigationBehaviour.Get();
    // Uses the existing controller only; Awake has already had it created, and teardown must not
    // create another.
    return behaviour ? behaviour->ExistingNavigationController() : nullptr;
}

// Subscribes (on) or removes (off) every handler but the arrival one; absent sources are skipped.
void EnemyController::Subscribe(bool on) {
    // Both directions share this one table, so a handler added below is removed in OnDestroy
    // without a second list.
    auto wire = [this, on](auto* source, auto member, auto handler) {
        enemy_wiring::Wire(on, this, source, member, handler);
    };
    using Self = EnemyController;
    wire(_catchable.Get(), &Catchable::CaughtEvent, &Self::OnCaught);
    wire(_catchable.Get(), &Catchable::ThrowEvent, &Self::OnThrow);
    wire(_visionController.Get(), &EnemyVisionController::PlayerIsSeenEvent, &Self::OnPlayerIsSeen);
    wire(_visionController.Get(), &EnemyVisionController::PlayerIsLostEvent, &Self::OnPlayerIsLost);
    wire(_stunHandler.Get(), &EnemyStunHandler::StunFinishedEvent, &Self::OnStunFinished);
    wire(_enemyKilledDetector.Get(), &EnemyKilledDetector::KilledEvent, &Self::OnKilled);
    wire(_chasingController.Get(), &EnemyChasingController::ChasingStoppedEvent, &Self::OnChasingStopped);
    wire(_attentionCatcher.Get(), &AttentionCatcherController::AttentionPointUpdatedEvent,
         &Self::OnAttentionPointUpdated);
    wire(_withPlayerCollision.Get(), &WithPlayerCollisionDetector::ColidedWithPlayerEvent,
         &Self::OnPlayerCollision);
    wire(_shootHandler.Get(), &EnemyShootHandler::ShootEvent, &Self::OnShoot);
}

void EnemyController::SetAttentive(bool attentive) {
    _isAttentive = attentive;
    AttentionChangedEvent.Raise(attentive);
}

void EnemyController::PayAttention(const Vector3& point) {
    // Read before SetAttentive overwrites it. The first alert waits; a second one during that wait
    // finds the enemy attentive, cancels the pending call and acts on its own point immediately.
    const bool wasAttentive = _isAttentive;
    SetAttentive(true);
    if (MoveAlongPath* path = _moveAlongPath.Get()) path->Stop();
    _delayBeforeAttack.Kill();
    if (wasAttentive) {
        MoveToAttentionPoint(point);
    } else {
        // Real time: a slowed game does not make the enemy think longer.
        _delayBeforeAttack = engine::TweenManager::Of(scene()).DelayedCall(
            Difficulty().attentionDuration, [this, point] { MoveToAttentionPoint(point); }, this, true);
    }
    // The enemy is no longer heading home, so an arrival must not restart the path it has just
    // left.
    RemoveNavigationListener();
}

void EnemyController::MoveToAttentionPoint(const Vector3& point) {
    const Catchable* catchable = _catchable.Get();
    const EnemyKilledDetector* killed = _enemyKilledDetector.Get();
    // The delayed call can fire after a grab or a kill, so the state is tested now and not when
    // the call was scheduled.
    if ((catchable && catchable->IsCaught()) || (killed && killed->IsKilled())) return;
    EnemyShootHandler* shooter = _shootHandler.Get();
    const EnemyVisionController* vision = _visionController.Get();
    // An alert without sight of the player leads to a chase but no shooting; an enemy already
    // shooting is not started anew.
    if (shooter && !shooter->IsShooting() && vision && vision->IsPlayerSeen())
        shooter->StartShoot(false, Difficulty().prepareForShootDuration, false);
    if (EnemyChasingController* chasing = _chasingController.Get()) {
        // The point goes in before the start, because StartChasing raises its event at once and
        // the search needs a point to run.
        chasing->SetAttentionPoint(point);
        chasing->StartChasing();
    }
}

void EnemyController::StopShooting() {
    if (EnemyShootHandler* shooter = _shootHandler.Get(); shooter && shooter->IsShooting())
        shooter->StopShoot(false);
}

void EnemyController::StopChasing() {
    SetAttentive(false);
    if (MoveAlongPath* path = _moveAlongPath.Get()) path->Stop();
    if (EnemyChasingController* chasing = _chasingController.Get()) chasing->StopChasing();
    // Switched off here for the time the enemy is held; OnStunFinished switches it on again.
    if (EnemyVisionController* vision = _visionController.Get()) vision->SetActive(false);
    RemoveNavigationListener();
}

void EnemyController::RemoveNavigationListener() {
    if (NavigationController* navigation = Navigation())
        navigation->DestinationReachedEvent.Unsubscribe(this, &EnemyController::OnReachedToStarterPoint);
}

void EnemyController::OnPlayerIsSeen(Vector3 /*position*/) {
    const EnemyVisionController* vision = _visionController.Get();
    const Player* player = vision ? vision->GetPlayer() : nullptr;
    if (player) PayAttention(player->transform().Position());
}

void EnemyController::OnPlayerIsLost() {
    StopShooting(); // the chase goes on toward the last place the player was seen
}

void EnemyController::OnAttentionPointUpdated(Vector3 point) {
    const EnemyChasingController* chasing = _chasingController.Get();
    if (chasing && chasing->IsChasing()) return; // busy: neighbours' points are ignored
    PayAttention(point);
}

void EnemyController::OnPlayerCollision(Vector3 position) {
    PayAttention(position);
}

void EnemyController::OnShoot() {
    const Catchable* catchable = _catchable.Get();
    // A held body is weightless: an impulse would fling it off at millions of units per second once
    // released. The player's hands take the held shot's kick.
    if (catchable && catchable->IsCaught()) return;
    // The body comes from the catchable, so an enemy without one fires without recoil. The
    // negative sign pushes it opposite to its facing.
    if (engine::Rigidbody* body = catchable ? catchable->Body() : nullptr)
        body->AddForce(-RecoilImpulse * transform().Forward(), engine::ForceMode::Impulse);
}

void EnemyController::OnCaught() {
    StopShooting();
    StopChasing();
    // A body walking home is not chasing, so the chase's stop left its agent on: the player's joints
    // carry the body now.
    if (NavigationController* navigation = Navigation()) navigation->Stop();
}

void EnemyController::OnThrow() {
    // Being attentive already, the enemy answers a sighting after the throw without the reaction
    // delay.
    SetAttentive(true);
    // The search clock starts here, at the throw, so stun time counts against it: unless a newer
    // point arrives, 3 s of stun leave 7 s of a 10 s search.
    if (EnemyChasingController* chasing = _chasingController.Get())
        if (const Catchable* catchable = _catchable.Get())
            chasing->SetAttentionPoint(catchable->transform().Position());
}

void EnemyController::OnStunFinished() {
    if (EnemyVisionController* vision = _visionController.Get()) vision->SetActive(true);
    if (Catchable* catchable = _catchable.Get()) catchable->Reset();
    if (EnemyChasingController* chasing = _chasingController.Get()) chasing->StartChasing();
}

void EnemyController::OnKilled() {
    if (GameManager* game = GameManager::Instance()) game->AddKilledEnemy();
    // Unlike StopShooting, this call does not depend on IsShooting.
    if (EnemyShootHandler* shooter = _shootHandler.Get()) shooter->StopShoot(false);
    if (MoveAlongPath* path = _moveAlongPath.Get()) path->Stop();
    if (EnemyChasingController* chasing = _chasingController.Get()) chasing->StopChasing();
    RemoveNavigationListener();
    // A body that is not removed at once must neither walk home nor keep watching.
    if (NavigationController* navigation = Navigation()) navigation->Stop();
    if (EnemyVisionController* vision = _visionController.Get()) vision->SetActive(false);
}

void EnemyController::OnChasingStopped() {
    const Catchable* catchable = _catchable.Get();
    const EnemyKilledDetector* killed = _enemyKilledDetector.Get();
    // OnCaught and OnKilled both stop the chase, which raises this event; without the test, a held
    // or dead enemy would be sent home.
    if ((catchable && catchable->IsCaught()) || (killed && killed->IsKilled())) return;
    SetAttentive(false);
    const MoveAlongPath* path = _moveAlongPath.Get();
    const Vector3 post = path && path->IsActive() ? path->StartPoint() : _initialPosition;
    NavigationController* navigation = Navigation();
    const EnemyChasingController* chasing = _chasingController.Get();
    if (!navigation || !chasing) return;
    // The post is snapped to the mesh within the patrol radius; when none is near, the returned
    // clamped point is used.
    navigation->SetDestination(chasing->FindPositionOnNavMesh(post).position);
    // Replaces the distance left by the chase, such as 5, with which the enemy would halt short of
    // its post.
    navigation->SetStoppingDistance(0);
    navigation->SetSpeed(MoveToBaseSpeed());
    navigation->DestinationReachedEvent.Unsubscribe(this, &EnemyController::OnReachedToStarterPoint);
    navigation->DestinationReachedEvent.Subscribe(this, &EnemyController::OnReachedToStarterPoint);
}

void EnemyController::OnReachedToStarterPoint() {
    RemoveNavigationListener();
    if (MoveAlongPath* path = _moveAlongPath.Get()) path->Play();
}

// Awake finds the path and the navigation behaviour on the object itself, so they are not listed.
void EnemyController::VisitFields(engine::FieldVisitor& v) {
    v.Field("_attentionCatcher", _attentionCatcher);
    v.Field("_chasingController", _chasingController);
    v.Field("_catchable", _catchable);
    v.Field("_shootHandler", _shootHandler);
    v.Field("_stunHandler", _stunHandler);
    v.Field("_enemyKilledDetector", _enemyKilledDetector);
    v.Field("_withPlayerCollision", _withPlayerCollision);
    v.Field("_visionController", _visionController);
    v.Field("_attentionMessage", _attentionMessage);
}
