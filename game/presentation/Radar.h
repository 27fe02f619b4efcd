#pragma once
// Radar: one off-screen indicator (the root of the indicator template, a screen-space element). It
// sits where RadarsController puts it on the screen's edge, turns its arrow toward its enemy, grows
// as the enemy comes closer, pops in and out (0.2 s, back easing) and shows the killed icon once its
// enemy is gone. Frame thread only; the pops are tweens on the content transform.
#include "library/utilities/FloatRange.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace engine {
class RectTransform;
}

class Radar : public engine::Component {
public:
    static constexpr float PopDuration = 0.2f;

    // position: screen pixels (origin bottom-left); rotation: world Euler angles of the arrow, degrees.
    void SetPositionAndRotation(const engine::Vector3& position, const engine::Vector3& rotation);
    void Show();
    void Hide();
    // Scale of the whole indicator: the scale range at lerpFactor (0 = far, 1 = near).
    void UpdateScale(float lerpFactor);
    void ShowKilledIcon();
    bool IsShown() const { return _isShown; }

    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Transform& ScreenTransform();
    void KillContentTweens();

    engine::Handle<engine::Transform> _content;
    engine::Handle<engine::Transform> _defaultIcon;
    engine::Handle<engine::Transform> _killedIcon;
    engine::Handle<engine::Transform> _rotatingPart;
    FloatRange _scaleRange{1, 1};
    engine::Handle<engine::RectTransform> _rectTransform;
    bool _isShown = true;
};
