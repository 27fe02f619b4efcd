#pragma once
// NavMeshAgent: walks its object over the scene's NavMesh. While it is enabled, on a baked mesh and
// not stopped, it moves its object's position each frame (after Update) and turns the object toward
// its motion; a rigid body on the object is carried along (teleported, with the agent's velocity).
// Disabled or stopped, it leaves the object alone (physics owns the body again); when it starts
// again it resumes from wherever the object is. Frame thread only. Units: world units, seconds,
// degrees.
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace engine {

class NavMesh;

class NavMeshAgent final : public Component {
public:
    static constexpr int MaxAvoidancePriority = 99;

    ~NavMeshAgent() override;

    // Plans a path to the mesh point nearest to target and starts following it. False when the agent
    // is not on a baked mesh or no mesh point lies near the target (the agent keeps what it did).
    bool SetDestination(const Vector3& target);
    Vector3 Destination() const { return _destination; }
    bool HasPath() const { return _hasPath; }
    // Drops the destination; the agent slows to a halt.
    void ResetPath();

    float Speed() const { return _speed; } // top speed, units/s
    void SetSpeed(float speed);
    float Acceleration() const { return _acceleration; } // units/s²
    void SetAcceleration(float acceleration);
    float AngularSpeed() const { return _angularSpeed; } // turning, degrees/s
    void SetAngularSpeed(float degreesPerSecond) { _angularSpeed = degreesPerSecond; }
    // Distance from the destination at which the agent stops.
    float StoppingDistance() const { return _stoppingDistance; }
    void SetStoppingDistance(float distance) { _stoppingDistance = distance < 0 ? 0 : distance; }
    bool IsStopped() const { return _isStopped; }
    void SetIsStopped(bool stopped);
    // Avoidance priority 0 (most important) to 99, clamped: less important agents give way more.
    int AvoidancePriority() const { return _avoidancePriority; }
    void SetAvoidancePriority(int priority);
    float Radius() const { return _radius; }
    void SetRadius(float radius);
    float Height() const { return _height; }
    void SetHeight(float height);

    // Height of the object's origin above the mesh surface it stands on (a body whose origin is its
    // centre stands half its height above the floor), world units.
    float BaseOffset() const { return _baseOffset; }
    void SetBaseOffset(float offset) { _baseOffset = offset; }
    // Where the agent stands on the mesh: the object's position less the base offset.
    Vector3 FootPosition() const;

    // Path length still to go to the destination (0 without a path).
    float RemainingDistance() const;
    // Current velocity, units/s (zero when not moving).
    Vector3 Velocity() const;
    // True while the agent stands on a baked mesh.
    bool IsOnNavMesh() const;
    // Moves the agent (and its object) to the mesh point nearest to position, dropping its path.
    bool Warp(const Vector3& position);

    void VisitFields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavMesh;
    void ParametersChanged();

    float _speed = 3.5f;
    float _acceleration = 8.0f;
    float _angularSpeed = 120.0f;
    float _stoppingDistance = 0;
    float _radius = 0.5f;
    float _height = 2.0f;
    int _avoidancePriority = 50;
    float _baseOffset = 0;
    bool _isStopped = false;
    Vector3 _destination{0};
    bool _hasPath = false;
    bool _arrived = false;
    bool _warnedOffMesh = false;
    int _crowdIndex = -1;
    Vector3 _lastWritten{0}; // where the agent last stood (foot position)
    NavMesh* _mesh = nullptr;
};

} // namespace engine
