#pragma once
// TweenManualUpdater: advances the scene's manually updated tweens (SetManualUpdate) at a minimum
// interval. Every frame: when the accumulated scaled time exceeds _interval, the manual tweens advance
// by it (and by this frame's real time), then the accumulator restarts; the frame's scaled time is
// then added. A frame's time is thus applied in a later frame. Frame thread only.
#include "platform/scene/Component.h"

class TweenManualUpdater : public engine::Component {
public:
    void Update() override;
    void VisitFields(engine::FieldVisitor& v) override {
        v.Field("_interval", _interval, engine::NonNegative);
    }

    float Interval() const { return _interval; }
    void SetInterval(float seconds) { _interval = seconds; }

private:
    float _interval = 0.016f; // seconds
    float _deltaTime = 0;     // accumulated scaled time, seconds
};

// Registers the designer-placed components of the utilities library with the component registry.
void RegisterUtilitiesComponents();
