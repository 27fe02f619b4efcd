#pragma once
// EnemyChasingController: moves an alerted enemy over the navigation mesh. While the player is in
// sight it follows the player, keeps the stopping distance and turns toward the player every frame;
// without sight it searches: it walks to the attention point, then to random points around it that
// drift toward where the player really is, turning on the spot before each walk, until the search
// time has passed since the attention point was last set; then it stops and raises
// ChasingStoppedEvent. Search destinations are clamped into the AI bounds and snapped onto the mesh;
// a search point with no mesh near it is skipped (the enemy stays put and tries the next one).
// Runs in Update; turns are tweens on the enemy's transform. Frame thread only. Units: world units,
// seconds (scaled game time), degrees.
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/navigation/NavMesh.h"
#include "platform/scene/Component.h"

#include <functional>

class EnemyVisionController;
class NavigationController;
class NavigationControllerBehaviour;
class Player;
class WorldBounds;

class EnemyChasingController : public engine::Component {
public:
    static constexpr float TurnSpeed = 250;           // degrees per second, turning on the spot
    static constexpr float LookAtPlayerFactor = 0.6f; // share of the turn toward the player per frame

    engine::Event<> ChasingStartedEvent;
    engine::Event<> ChasingStoppedEvent;

    // Where to go (or search around); restarts the search clock.
    void SetAttentionPoint(const engine::Vector3& point);
    // Starts (or restarts) the chase; raises ChasingStartedEvent every time.
    void StartChasing();
    // Ends a running chase: turns and walking stop, ChasingStoppedEvent is raised.
    void StopChasing();
    bool IsChasing() const { return _isChasing; }
    float TimeSinceLastSeen() const;
    // The mesh point nearest to position (first clamped into the AI bounds) within the patrol radius,
    // on the walkable area. When none is found, `hit` is false and the position is the clamped point.
    engine::NavMeshHit FindPositionOnNavMesh(const engine::Vector3& position) const;
    // Turns on the spot toward target at TurnSpeed, then calls callback (at once when already facing
    // it). A turn cut short by a new chase or a stop never calls its callback.
    void FaceToTarget(const engine::Vector3& target, std::function<void()> callback);

    engine::Vector3 AttentionPoint() const { return _attentionPoint; }
    bool IsPatrolling() const { return _isPatrolling; }
    bool IsGoingToAttentionPoint() const { return _isGoingToAttentionPoint; }
    float StoppingDistance() const { return _stoppingDistance; }
    float PatrollingDuration() const { return _patrollingDuration; }
    float PatrolRadius() const { return _patrolRadius; }

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void LookAtPlayer(const engine::Vector3& playerPosition);
    void ChasePlayer();
    void PatrolArea();
    void Patrol();
    void PatrolAgain();
    engine::Vector3 RandomPatrolPoint(const engine::Vector3& center);
    void OnDestinationReached();
    void SubscribeArrivalOnce();
    void UnsubscribeArrival();
    void KillTurns();
    NavigationController* Navigation() const;
    Player* ThePlayer() const;

    engine::Handle<EnemyVisionController> _visionController;
    float _stoppingDistance = 5;
    float _patrollingDuration = 10;
    float _chasingPlayerSpeed = 5;
    float _movingToAttentionPointSpeed = 3;
    float _patrolRadius = 10;
    engine::Handle<NavigationControllerBehaviour> _navigationBehaviour;
    engine::Handle<WorldBounds> _aiBounds;
    engine::Vector3 _attentionPoint{0};
    engine::Handle<Player> _player;
    engine::Vector3 _chasingCenterDebug{0};
    float _lastAttentionPointUpdate = 0;
    bool _isChasing = false;
    bool _isPatrolling = false;
    bool _isGoingToAttentionPoint = false;
    bool _isNavmeshDebugging = false;
    engine::Handle<engine::Transform> _debugTarget;
};
