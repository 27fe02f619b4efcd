#pragma once
// AnimationSpeedSetter: hands the measured speed of the player to its animation every frame; below
// 1 unit/s a falling speed eases down (a fifth of the way per measurement) so a stop does not snap the
// legs straight. Frame thread only.
#include "platform/scene/Component.h"

class AnimationController;

namespace TazuLabs {

class SpeedCalculatorBasedOnMovement;

class AnimationSpeedSetter : public engine::Component {
public:
    void OnSpeedChanged(float speed); // units/s
    void Awake() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<SpeedCalculatorBasedOnMovement> _speedCalculator;
    engine::Handle<AnimationController> _animationController;
    float _previousSpeed = 0;
};

} // namespace TazuLabs
