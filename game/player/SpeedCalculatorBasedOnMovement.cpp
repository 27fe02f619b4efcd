#include "game/player/SpeedCalculatorBasedOnMovement.h"

#include "platform/core/Time.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace TazuLabs {

void SpeedCalculatorBasedOnMovement::Awake() {
    _previousPosition = transform().Position();
}

void SpeedCalculatorBasedOnMovement::LateUpdate() {
    const engine::Vector3 position = transform().Position();
    const float dt = engine::Time::DeltaTime();
    // A paused frame (no time passed) measures no movement rather than an infinite speed.
    _speed = dt > 0 ? engine::Distance(position, _previousPosition) / dt : 0.0f;
    _previousPosition = position;
    SpeedChangedEvent.Raise(_speed);
}

} // namespace TazuLabs
