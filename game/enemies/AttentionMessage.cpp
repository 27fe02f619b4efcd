/*
 * Animates the scale of the message object. Awake records the scale to grow back to, and Show and
 * Hide each kill the running tween before starting their own. The _isShown flag keeps repeated
 * calls from restarting an animation.
 */
#include "game/enemies/AttentionMessage.h"

#include "platform/scene/GameObject.h"
#include "platform/tween/Shortcuts.h"

void AttentionMessage::Awake() {
    if (engine::Transform* message = _message.Get()) _initialScale = message->LocalScale();
}

void AttentionMessage::OnDestroy() {
    KillTweens();
}

void AttentionMessage::KillTweens() {
    if (engine::Transform* message = _message.Get()) engine::TweensOf(*message).KillTweensOf(*message);
}

void AttentionMessage::Show() {
    engine::Transform* message = _message.Get();
    if (_isShown || !message) return;
    // Stops a Hide still in progress, so that its shrinking does not compete with the growth
    // started below.
    KillTweens();
    _isShown = true;
    message->gameObject().SetActive(true);
    message->SetLocalScale(engine::Vector3(0));
    engine::TweenScale(*message, _initialScale, AnimationDuration).SetEase(engine::Ease::OutBack);
}

void AttentionMessage::Hide() {
    engine::Transform* message = _message.Get();
    if (!_isShown || !message) return;
    KillTweens();
    _isShown = false;
    // The callback holds a handle, not a pointer, because the object may be destroyed before the
    // tween completes.
    engine::Handle<engine::GameObject> object(&message->gameObject());
    engine::TweenScale(*message, 0.0f, AnimationDuration).SetEase(engine::Ease::InBack).OnComplete([object] {
        if (engine::GameObject* go = object.Get()) go->SetActive(false);
    });
}

void AttentionMessage::VisitFields(engine::FieldVisitor& v) {
    v.Field("_message", _message);
}
