/*
 * Steers a navigation agent to one destination at a time and raises an event on arrival.
 * SetDestination starts a trip, and CheckArrival must be called repeatedly during it, since
 * arrival is noticed nowhere else. The agent is enabled only for the trip: Stop disables it and
 * the next SetDestination enables it again. Calls with no agent do nothing to it.
 */
#include "game/enemies/NavigationController.h"

#include <fmt/format.h>

#include "platform/navigation/NavMeshAgent.h"
#include "platform/scene/GameObject.h"

NavigationController::NavigationController(engine::NavMeshAgent* agent) : _agent(agent) {}

engine::NavMeshAgent* NavigationController::Agent() const {
    return _agent.Get();
}

void NavigationController::SetDestination(const engine::Vector3& destination) {
    _destination = destination;
    _isReachedDestination = false;
    engine::NavMeshAgent* agent = _agent.Get();
    if (!agent) return;
    // Stop leaves the agent disabled, so it has to be enabled before it is given a route.
    if (!agent->Enabled()) agent->SetEnabled(true);
    agent->SetDestination(destination);
    agent->SetIsStopped(false);
}

void NavigationController::SetStoppingDistance(float distance) {
    // Kept here as well because CheckArrival measures against this copy.
    _stoppingDistance = distance;
    if (engine::NavMeshAgent* agent = _agent.Get()) agent->SetStoppingDistance(distance);
}

void NavigationController::SetSpeed(float speed) {
    if (engine::NavMeshAgent* agent = _agent.Get()) agent->SetSpeed(speed);
}

float NavigationController::Speed() const {
    const engine::NavMeshAgent* agent = _agent.Get();
    return agent ? agent->Speed() : 0.0f;
}

void NavigationController::Stop() {
    if (engine::NavMeshAgent* agent = _agent.Get(); agent && agent->Enabled()) {
        agent->SetIsStopped(true);
        agent->SetEnabled(false);
    }
    _isReachedDestination = false;
}

bool NavigationController::IsMoving() const {
    const engine::NavMeshAgent* agent = _agent.Get();
    return agent && agent->IsActiveAndEnabled() && !agent->IsStopped();
}

void NavigationController::CheckArrival() {
    if (!IsMoving() || _isReachedDestination) return;
    engine::Vector3 offset = _agent.Get()->transform().Position() - _destination;
    offset.y = 0; // arrival ignores height
    // The 0.1 is slack beyond the stopping distance: with 2 set, arrival counts from 2.1 units.
    if (engine::Magnitude(offset) > _stoppingDistance + 0.1f) return;
    // Stopping comes before the event so that a handler may call SetDestination; the other way
    // round, Stop would cancel the new trip. It also makes IsMoving false, so one trip raises the
    // event once.
    Stop();
    DestinationReachedEvent.Raise();
}

std::string NavigationController::ToString() const {
    const engine::NavMeshAgent* agent = _agent.Get();
    return fmt::format("Destination: ({:.2f}, {:.2f}, {:.2f}), StoppingDistance: {} IsReachedDestination: {} "
                       "Enabled: {}",
                       _destination.x, _destination.y, _destination.z, _stoppingDistance,
                       _isReachedDestination ? "True" : "False",
                       agent && agent->Enabled() ? "True" : "False");
}
