#pragma once
// DynamicFrictionController: after every throw of its enemy, ramps the body's drag from its initial
// value up to 5 over one second, then restores the drag and stops the body dead. Frame thread only
// (the ramp is a scaled-time tween).
#include "platform/scene/Component.h"
#include "platform/tween/Tween.h"

class Catchable;
namespace engine {
class Rigidbody;
}

class DynamicFrictionController : public engine::Component {
public:
    static constexpr float PeakDrag = 5.0f;
    static constexpr float RampSeconds = 1.0f;

    bool IsSlowingDown() const { return _dragChangerTween.IsActive(); }

    void Awake() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void OnThrow();
    void OnRampEnd();

    engine::Handle<engine::Rigidbody> _body;
    engine::Handle<Catchable> _catchable;
    engine::Tween _dragChangerTween;
    float _initialDrag = 0;
};
