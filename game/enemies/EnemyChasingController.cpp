/*
 * Runs the chase as a small state machine on three flags. Update follows the player while seen;
 * once sight is lost it calls PatrolArea a single time, and from then on arrivals drive the
 * search: OnDestinationReached leads through PatrolArea and Patrol to PatrolAgain, which picks a
 * point, turns and walks, then waits for the next arrival. Seeing the player during a chase clears
 * _isPatrolling and breaks that loop. Callers set the attention point first and then call
 * StartChasing, since the search does not begin without a point.
 */
#include "game/enemies/EnemyChasingController.h"

#include <utility>

#include "game/enemies/EnemyVisionController.h"
#include "game/enemies/NavigationController.h"
#include "game/enemies/NavigationControllerBehaviour.h"
#include "game/flow/GameConfig.h"
#include "game/flow/GameConfigProvider.h"
#include "game/flow/MainPlayerProvider.h"
#include "game/player/Player.h"
#include "game/presentation/WorldBounds.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Shortcuts.h"

using engine::Vector3;

namespace {
Vector3 Flattened(Vector3 v) {
    v.y = 0;
    return v;
}
constexpr float SearchStoppingDistance = 0.5f;
} // namespace

void EnemyChasingController::Start() {
    // Configured values override the ones loaded through VisitFields; without a configuration
    // those remain.
    if (const GameConfig* config = GameConfigProvider::Config()) {
        _stoppingDistance = config->stoppingDistance();
        _patrollingDuration = config->patrollingDuration();
        _chasingPlayerSpeed = config->chasingPlayerSpeed();
        _movingToAttentionPointSpeed = config->attentionPointSpeed();
        _patrolRadius = config->patrolRadius();
    }
    _navigationBehaviour = engine::Handle(GetComponent<NavigationControllerBehaviour>());
    if (!_navigationBehaviour)
        engine::Log::Error("EnemyChasingController on '" + name() +
                           "' needs a NavigationControllerBehaviour on its object; the enemy cannot chase");
    if (AiBoundsProvider* bounds = AiBoundsProvider::Instance())
        _aiBounds = engine::Handle(bounds->AiBounds());
    if (MainPlayerProvider* provider = MainPlayerProvider::Instance())
        _player = engine::Handle(provider->GetPlayer());
}

void EnemyChasingController::OnDestroy() {
    UnsubscribeArrival();
}

NavigationController* EnemyChasingController::Navigation() const {
    NavigationControllerBehaviour* behaviour = _navigationBehaviour.Get();
    return behaviour ? &behaviour->GetNavigationController() : nullptr;
}

Player* EnemyChasingController::ThePlayer() const {
    return _player.Get();
}

void EnemyChasingController::SetAttentionPoint(const Vector3& point) {
    _attentionPoint = point;
    _isGoingToAttentionPoint = true;
    _lastAttentionPointUpdate = engine::Time::Now();
}

void EnemyChasingController::StartChasing() {
    // _isPatrolling is left alone: on a restart, a search leg under way finishes, and the next
    // point is drawn around the newest attention point.
    _isChasing = true;
    ChasingStartedEvent.Raise();
}

void EnemyChasingController::StopChasing() {
    if (!_isChasing) return;
    KillTurns();
    _isChasing = false;
    _isPatrolling = false;
    _isGoingToAttentionPoint = false;
    if (NavigationController* navigation = Navigation()) navigation->Stop();
    UnsubscribeArrival();
    // Raised last because EnemyController::OnChasingStopped answers by setting a destination for
    // the way home, which a later Stop would cancel.
    ChasingStoppedEvent.Raise();
}

float EnemyChasingController::TimeSinceLastSeen() const {
    return engine::Time::Now() - _lastAttentionPointUpdate;
}

void EnemyChasingController::Update() {
    const EnemyVisionController* vision = _visionController.Get();
    const Player* player = ThePlayer();
    const bool seen = vision && vision->IsPlayerSeen() && player;
    // Facing the player comes before the chase check, so an enemy that sees the player turns even
    // while not chasing.
    if (seen) LookAtPlayer(player->transform().Position());
    if (!_isChasing) return;
    if (seen)
        ChasePlayer();
    else if (_isGoingToAttentionPoint && !_isPatrolling)
        PatrolArea();
}

void EnemyChasingController::LookAtPlayer(const Vector3& playerPosition) {
    const Vector3 direction = Flattened(playerPosition - transform().Position());
    if (engine::Magnitude(direction) <= engine::NormalizeEpsilon) return;
    const engine::Quaternion target = engine::LookRotation(direction);
    // The factor applies per frame: from 90 degrees off, 36 remain after one frame and 14.4 after
    // two.
    transform().SetRotation(engine::Slerp(transform().Rotation(), target, LookAtPlayerFactor));
}

void EnemyChasingController::ChasePlayer() {
    _isPatrolling = false;
    KillTurns();
    const Vector3 playerPosition = ThePlayer()->transform().Position();
    // Done before the distance check, so the search clock counts from the last frame of sight even
    // when the enemy is already close enough to stand still.
    SetAttentionPoint(playerPosition);
    if (engine::Distance(transform().Position(), playerPosition) <= _stoppingDistance) return;
    if (NavigationController* navigation = Navigation()) {
        navigation->SetDestination(playerPosition);
        navigation->SetStoppingDistance(_stoppingDistance);
        navigation->SetSpeed(_chasingPlayerSpeed);
    }
}

void EnemyChasingController::PatrolArea() {
    // Checked as a search step begins, not during a walk, so a walk begun at 9 s of a 10 s search
    // is still completed before the chase stops.
    if (engine::Time::Now() - _lastAttentionPointUpdate > _patrollingDuration) {
        StopChasing();
        return;
    }
    Patrol();
}

void EnemyChasingController::Patrol() {
    _isPatrolling = true;
    NavigationController* navigation = Navigation();
    if (!navigation || !navigation->IsMoving()) {
        PatrolAgain();
        return;
    }
    SubscribeArrivalOnce(); // let the current walk finish
}

void EnemyChasingController::PatrolAgain() {
    const Vector3 point = RandomPatrolPoint(_attentionPoint);
    const engine::NavMeshHit sample = FindPositionOnNavMesh(point);
    // No mesh near the point: stay put; arriving "here" at once moves on to the next search point.
    const Vector3 target = sample.hit ? sample.position : transform().Position();
    NavigationController* navigation = Navigation();
    if (navigation) navigation->Stop();
    // The walk waits for the end of the turn; because a killed turn drops this callback, a chase
    // resumed meanwhile is not overridden by an old search target.
    FaceToTarget(target, [this, target] {
        NavigationController* nav = Navigation();
        if (!nav) return;
        nav->SetDestination(target);
        nav->SetSpeed(_movingToAttentionPointSpeed);
        nav->SetStoppingDistance(SearchStoppingDistance);
        SubscribeArrivalOnce();
    });
}

Vector3 EnemyChasingController::RandomPatrolPoint(const Vector3& center) {
    const float elapsed = engine::Time::Now() - _lastAttentionPointUpdate;
    // With a 10 s search, the first 2 s return the attention point itself while it is at least 2
    // units away; later, or once close, random points take over.
    if (elapsed < 0.2f * _patrollingDuration && engine::Distance(transform().Position(), center) >= 2)
        return center;
    const Player* player = ThePlayer();
    const Vector3 toward = player ? player->transform().Position() : center;
    // With a radius of 10 the centre shifts by at most 7 units: a player 20 units off draws it 7
    // units closer, one 4 units off is reached exactly.
    const Vector3 c = engine::MoveTowards(center, toward, 0.7f * _patrolRadius);
    _chasingCenterDebug = c;
    const Vector3 u = engine::Random::OnUnitSphere();
    // Half to the full radius, here 5 to 10 units, keeps the point off the shifted centre. The
    // height offset is random too; sampling the mesh settles it.
    const float r = engine::Random::Range(0.5f, 1.0f);
    return c + u * r * _patrolRadius;
}

engine::NavMeshHit EnemyChasingController::FindPositionOnNavMesh(const Vector3& position) const {
    const WorldBounds* bounds = _aiBounds.Get();
    const Vector3 clamped = bounds ? bounds->ClampPosition(position) : position;
    return scene().Service<engine::NavMesh>().SamplePosition(clamped, _patrolRadius, 1);
}

void EnemyChasingController::FaceToTarget(const Vector3& target, std::function<void()> callback) {
    KillTurns();
    const Vector3 d = engine::Normalized(Flattened(target - transform().Position()));
    // A target at the enemy's own spot has no direction to face, so the callback runs without a
    // turn.
    if (engine::Magnitude(d) > 0.01f) {
        engine::TweenRotate(transform(), engine::LookRotation(d), TurnSpeed)
            .SetSpeedBased()
            .SetEase(engine::Ease::Linear)
            .OnComplete(std::move(callback));
        return;
    }
    if (callback) callback();
}

void EnemyChasingController::OnDestinationReached() {
    if (!_isPatrolling) return; // e.g. the player reached while following: the subscription stays
    UnsubscribeArrival();
    PatrolArea();
}

void EnemyChasingController::SubscribeArrivalOnce() {
    if (NavigationController* navigation = Navigation()) {
        // Removing first keeps at most one subscription, so an arrival does not run the handler
        // twice.
        navigation->DestinationReachedEvent.Unsubscribe(this, &EnemyChasingController::OnDestinationReached);
        navigation->DestinationReachedEvent.Subscribe(this, &EnemyChasingController::OnDestinationReached);
    }
}

void EnemyChasingController::UnsubscribeArrival() {
    NavigationControllerBehaviour* behaviour = _navigationBehaviour.Get();
    // Asks for the existing controller, since GetNavigationController could create one during
    // teardown.
    if (NavigationController* navigation = behaviour ? behaviour->ExistingNavigationController() : nullptr)
        navigation->DestinationReachedEvent.Unsubscribe(this, &EnemyChasingController::OnDestinationReached);
}

void EnemyChasingController::KillTurns() {
    engine::TweensOf(transform()).KillTweensOf(transform());
}

void EnemyChasingController::VisitFields(engine::FieldVisitor& v) {
    v.Field("_visionController", _visionController);
    v.Field("_stoppingDistance", _stoppingDistance, engine::NonNegative);
    v.Field("_patrollingDuration", _patrollingDuration, engine::NonNegative);
    v.Field("_chasingPlayerSpeed", _chasingPlayerSpeed, engine::NonNegative);
    v.Field("_movingToAttentionPointSpeed", _movingToAttentionPointSpeed, engine::NonNegative);
    v.Field("_patrolRadius", _patrolRadius, engine::Positive);
    v.Field("_isNavmeshDebugging", _isNavmeshDebugging);
    v.Field("_debugTarget", _debugTarget);
}
