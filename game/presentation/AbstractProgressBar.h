#pragma once
// AbstractProgressBar: base of the world-space gauges (the player's health bar). Values are 0..1.
// Show/Hide return the tween that runs the animation (an inactive handle when none runs).
// Frame thread only.
#include "platform/scene/Component.h"
#include "platform/tween/Tween.h"

namespace TazuLabs {

class AbstractProgressBar : public engine::Component {
public:
    virtual void SetValue(float value) = 0; // animated
    virtual void SetValueImmediately(float value) = 0;
    virtual float GetValue() const = 0;
    virtual engine::Tween Show() = 0;
    virtual engine::Tween Hide(bool withoutAnimation) = 0;
    virtual void Reset() = 0;
};

} // namespace TazuLabs
