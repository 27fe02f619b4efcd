#pragma once
// AttentionMessage: the "!" over an alerted enemy. Show pops the message object in from zero scale
// (0.5 s, back ease-out, a small overshoot); Hide shrinks it away (0.5 s, back ease-in) and then
// deactivates it. Each acts only on a change, so the message ends in the state of the last call.
// The message object comes from the enemy template; AttentionVisualFeedback detaches it from the
// enemy and drives it. Frame thread only; the animations are tweens on the message transform.
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

class AttentionMessage : public engine::Component {
public:
    static constexpr float AnimationDuration = 0.5f;

    void Show();
    void Hide();
    bool IsShown() const { return _isShown; }
    engine::Transform* Message() const { return _message.Get(); }

    void Awake() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void KillTweens();

    engine::Handle<engine::Transform> _message;
    engine::Vector3 _initialScale{1};
    bool _isShown = false;
};
