/*
 * Walks objects over the mesh through a Detour crowd. An agent asks for targets and parameter
 * changes through its slot, _crowdIndex, in a crowd owned by the scene's NavMesh service, and
 * Drive copies the simulated position and velocity back to the transform and rigid body. A
 * negative slot means the agent is not in the crowd. The crowd works with foot positions on the
 * mesh, so the base offset is added on the way out and taken off on the way in. _lastWritten keeps
 * the last driven foot position, which shows whether something else has moved the object since.
 */
#include "platform/navigation/NavMeshAgent.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/navigation/NavMeshInternal.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

namespace engine {

namespace {
Vector3 V(const float* p) {
    return Vector3(p[0], p[1], p[2]);
}
constexpr float kResumeTolerance = 0.05f; // moved by someone else farther than this: resume from there
} // namespace

// Leaves the transform and the body untouched unless the agent is in the crowd, not stopped and in
// the walking state, so whatever else moves the object keeps control of it.
void NavMesh::Impl::Drive(NavMeshAgent& a, float dt) {
    if (a._crowdIndex < 0 || a._isStopped) return;
    const dtCrowdAgent* ag = crowd->getAgent(a._crowdIndex);
    if (!ag || !ag->active || ag->state != DT_CROWDAGENT_STATE_WALKING) return;
    Transform& t = a.transform();
    const Vector3 position = V(ag->npos);
    const Vector3 velocity = V(ag->vel);
    t.SetPosition(position + Vector3(0, a._baseOffset, 0));
    // Stored without the base offset, so that it compares directly with FootPosition().
    a._lastWritten = position;
    const Vector3 flat(velocity.x, 0, velocity.z);
    // At or below 0.1 units/s (0.01 squared) the object keeps its facing, as so slow a motion
    // gives no steady direction.
    if (SqrMagnitude(flat) > 0.01f) {
        // Yaw 0 faces +z: motion along +x gives atan2(1, 0), or 90 degrees. The turn is limited
        // per frame: 120 degrees/s over 0.05 s is at most 6 degrees.
        const float target = std::atan2(flat.x, flat.z) * Rad2Deg;
        const float yaw = MoveTowardsAngle(t.EulerAnglesWorld().y, target, a._angularSpeed * dt);
        t.SetRotation(Euler(0, yaw, 0));
    }
    if (Rigidbody* body = a.GetComponent<Rigidbody>(); body && !body->IsKinematic())
        body->SetVelocity(velocity);
}

NavMeshAgent::~NavMeshAgent() {
    if (_mesh) _mesh->Internal().Unregister(*this);
}

void NavMeshAgent::OnEnable() {
    _mesh = &scene().Service<NavMesh>();
    _mesh->Internal().Register(*this);
}

// Clearing the flags means HasPath() is false when the agent is enabled again, though _destination
// keeps its old value.
void NavMeshAgent::OnDisable() {
    if (_mesh) _mesh->Internal().Unregister(*this);
    _hasPath = false;
    _arrived = false;
}

bool NavMeshAgent::IsOnNavMesh() const {
    if (!_mesh || _crowdIndex < 0) return false;
    const dtCrowdAgent* ag = _mesh->Internal().crowd->getAgent(_crowdIndex);
    return ag && ag->active && ag->state != DT_CROWDAGENT_STATE_INVALID;
}

bool NavMeshAgent::SetDestination(const Vector3& target) {
    // Only the first refusal is logged; the next successful call clears the flag, so a caller
    // retrying every frame does not flood the log.
    auto refuse = [&](const char* why) {
        if (!_warnedOffMesh)
            Log::Warning("NavMeshAgent on '" + gameObject().Name() + "': SetDestination refused, " + why);
        _warnedOffMesh = true;
        return false;
    };
    if (!_mesh || !_mesh->IsBaked()) return refuse("no navigation mesh is baked");
    NavMesh::Impl& w = _mesh->Internal();
    const Vector3 here = FootPosition();
    // Places the agent again if it has no slot, was moved more than 0.05 units, or is off the
    // mesh. A stopped agent skips the distance test, because SetIsStopped(false) makes it on
    // resuming.
    if (_crowdIndex < 0 || (!_isStopped && Distance(here, _lastWritten) > kResumeTolerance) || !IsOnNavMesh())
        w.Place(*this, here);
    if (!IsOnNavMesh()) return refuse("the agent is not on the navigation mesh");
    dtPolyRef ref = 0;
    Vector3 nearest;
    // A miss returns before the path fields change, so an earlier destination stays in force.
    if (!w.Nearest(target, Vector3(4, 4, 4), 0xffff, ref, nearest)) return false;
    _destination = nearest;
    _hasPath = true;
    _arrived = false;
    _warnedOffMesh = false;
    // While stopped, the destination is only recorded; SetIsStopped(false) requests it from the
    // crowd.
    if (!_isStopped) w.crowd->requestMoveTarget(_crowdIndex, ref, &nearest.x);
    return true;
}

void NavMeshAgent::ResetPath() {
    _hasPath = false;
    _arrived = false;
    if (_mesh && _crowdIndex >= 0) _mesh->Internal().crowd->resetMoveTarget(_crowdIndex);
}

void NavMeshAgent::SetIsStopped(bool stopped) {
    if (_isStopped == stopped) return;
    _isStopped = stopped;
    if (!_mesh || _crowdIndex < 0) return;
    NavMesh::Impl& w = _mesh->Internal();
    if (stopped) {
        const float zero[3] = {0, 0, 0};
        // A velocity request replaces the move target in the crowd, so resuming must request the
        // destination again.
        w.crowd->requestMoveVelocity(_crowdIndex, zero);
        return;
    }
    const Vector3 here = FootPosition();
    if (Distance(here, _lastWritten) > kResumeTolerance) {
        w.Place(*this, here); // re-requests the destination
    } else if (_hasPath && !_arrived) {
        dtPolyRef ref = 0;
        Vector3 nearest;
        // The polygon reference is not kept with the destination, so it is looked up again here.
        if (w.Nearest(_destination, Vector3(2, 4, 2), 0xffff, ref, nearest))
            w.crowd->requestMoveTarget(_crowdIndex, ref, &nearest.x);
    }
}

float NavMeshAgent::RemainingDistance() const {
    if (!_hasPath || !_mesh || _crowdIndex < 0) return 0;
    const dtCrowdAgent* ag = _mesh->Internal().crowd->getAgent(_crowdIndex);
    if (!ag || !ag->active) return 0;
    Vector3 from = V(ag->npos);
    if (_arrived || ag->ncorners == 0) return Distance(from, _destination);
    float total = 0;
    // Adds up the legs from the agent through the corners the crowd has worked out, which may
    // cover only the next part of the path.
    for (int i = 0; i < ag->ncorners; ++i) {
        const Vector3 corner = V(&ag->cornerVerts[3 * i]);
        total += Distance(from, corner);
        from = corner;
    }
    // If the last known corner is not the path's end, the rest is taken as a straight line, so the
    // result can be too short. Legs of 3 and 4 with 5 left in a straight line give 12.
    if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) total += Distance(from, _destination);
    return total;
}

Vector3 NavMeshAgent::Velocity() const {
    if (!_mesh || _crowdIndex < 0 || _isStopped) return Vector3(0);
    const dtCrowdAgent* ag = _mesh->Internal().crowd->getAgent(_crowdIndex);
    return ag && ag->active ? V(ag->vel) : Vector3(0);
}

// Finds the mesh point before changing anything, so a failed warp leaves the object and its path
// as they were.
bool NavMeshAgent::Warp(const Vector3& position) {
    if (!_mesh || !_mesh->IsBaked()) return false;
    NavMesh::Impl& w = _mesh->Internal();
    dtPolyRef ref = 0;
    Vector3 nearest;
    if (!w.Nearest(position, Vector3(2, 4, 2), 0xffff, ref, nearest)) return false;
    _hasPath = false;
    _arrived = false;
    transform().SetPosition(nearest + Vector3(0, _baseOffset, 0));
    w.Place(*this, nearest);
    return IsOnNavMesh();
}

void NavMeshAgent::ParametersChanged() {
    if (!_mesh || _crowdIndex < 0) return;
    NavMesh::Impl& w = _mesh->Internal();
    const dtCrowdAgentParams params = w.ParamsOf(*this);
    w.crowd->updateAgentParameters(_crowdIndex, &params);
}

void NavMeshAgent::SetSpeed(float speed) {
    _speed = std::max(0.0f, speed);
    ParametersChanged();
}
void NavMeshAgent::SetAcceleration(float acceleration) {
    _acceleration = std::max(0.0f, acceleration);
    ParametersChanged();
}
void NavMeshAgent::SetAvoidancePriority(int priority) {
    _avoidancePriority = std::clamp(priority, 0, MaxAvoidancePriority);
    ParametersChanged();
}
void NavMeshAgent::SetRadius(float radius) {
    _radius = std::max(0.01f, radius);
    ParametersChanged();
}
void NavMeshAgent::SetHeight(float height) {
    _height = std::max(0.01f, height);
    ParametersChanged();
}

Vector3 NavMeshAgent::FootPosition() const {
    return transform().Position() - Vector3(0, _baseOffset, 0);
}

void NavMeshAgent::VisitFields(FieldVisitor& v) {
    v.Field("speed", _speed);
    v.Field("acceleration", _acceleration);
    v.Field("angularSpeed", _angularSpeed);
    v.Field("stoppingDistance", _stoppingDistance);
    v.Field("radius", _radius);
    v.Field("height", _height);
    v.Field("avoidancePriority", _avoidancePriority);
    v.Field("baseOffset", _baseOffset);
    // Visited values do not pass through the setters, so the priority is brought back into range
    // here.
    _avoidancePriority = std::clamp(_avoidancePriority, 0, MaxAvoidancePriority);
}

} // namespace engine
