#pragma once
// NavigationController: a thin wrapper around an enemy's navigation-mesh agent that adds its own
// arrival test and arrival event. The agent is enabled only while it walks: SetDestination enables
// and starts it, Stop (and arrival) stops and disables it, so between walks physics, tweens or the
// player's joints own the body. A plain object owned by NavigationControllerBehaviour, which runs
// the arrival test every frame. Frame thread only. Units: world units, seconds.
#include <string>

#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/scene/Object.h"

namespace engine {
class NavMeshAgent;
}

class NavigationController {
public:
    // Raised once when the agent comes within the stopping distance + 0.1 of the destination,
    // measured horizontally; the agent is already stopped and disabled then.
    engine::Event<> DestinationReachedEvent;

    explicit NavigationController(engine::NavMeshAgent* agent);

    // Walks toward destination (the agent goes to the nearest mesh point).
    void SetDestination(const engine::Vector3& destination);
    void SetStoppingDistance(float distance);
    void SetSpeed(float speed); // units per second
    float Speed() const;
    // Stops and disables the agent if it is enabled.
    void Stop();
    // The arrival test (see DestinationReachedEvent); call once per frame.
    void CheckArrival();

    engine::Vector3 Destination() const { return _destination; }
    float StoppingDistance() const { return _stoppingDistance; }
    // The agent is enabled and not stopped.
    bool IsMoving() const;
    engine::NavMeshAgent* Agent() const;
    std::string ToString() const;

private:
    engine::Handle<engine::NavMeshAgent> _agent;
    engine::Vector3 _destination{0};
    float _stoppingDistance = 0;
    bool _isReachedDestination = false;
};
