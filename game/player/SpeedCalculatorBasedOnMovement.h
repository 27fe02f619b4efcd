#pragma once
// SpeedCalculatorBasedOnMovement: how fast its object really moves, measured after every frame's
// updates as the distance covered over the frame's duration. Frame thread only.
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace TazuLabs {

class SpeedCalculatorBasedOnMovement : public engine::Component {
public:
    engine::Event<float> SpeedChangedEvent; // the speed measured this frame, units/s

    // Last measured speed, units/s (0 before the first measurement).
    float Speed() const { return _speed; }

    void Awake() override;
    void LateUpdate() override;

private:
    engine::Vector3 _previousPosition{0};
    float _speed = 0;
};

} // namespace TazuLabs
