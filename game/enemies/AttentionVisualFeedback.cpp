/*
 * Turns the controller's attention event into changes of the message and the cone. Awake measures
 * the message's offset before detaching it, sets the calm colour and subscribes;
 * OnAttentionChanged then drives both, and either may be absent. LateUpdate places the message
 * from the enemy's position and the saved offset, and OnDestroy undoes the subscription.
 */
#include "game/enemies/AttentionVisualFeedback.h"

#include "game/enemies/AttentionMessage.h"
#include "game/enemies/EnemyController.h"
#include "game/enemies/EyeSight.h"
#include "platform/scene/GameObject.h"

void AttentionVisualFeedback::Awake() {
    if (AttentionMessage* message = _attentionMessage.Get())
        if (engine::Transform* object = message->Message()) {
            // Taken in world space: a message at (2, 3, 1) over an enemy at (2, 1, 1) gives (0, 2,
            // 0), which LateUpdate adds whatever way the enemy faces.
            _messageOffset = object->Position() - transform().Position();
            object->SetParent(nullptr, true);
            _detachedMessage = engine::Handle(*object);
        }
    _eyeSight = engine::Handle(GetComponentInChildren<EyeSight>(true));
    // No event has arrived yet, so without this the cone would keep its earlier colour until the
    // first change.
    if (EyeSight* cone = _eyeSight.Get()) cone->SetColor(_outAttentionColor);
    if (EnemyController* controller = _enemyController.Get())
        controller->AttentionChangedEvent.Subscribe(this, &AttentionVisualFeedback::OnAttentionChanged);
}

void AttentionVisualFeedback::LateUpdate() {
    const AttentionMessage* message = _attentionMessage.Get();
    // A message that is shrinking away is still active, so it keeps following the enemy until
    // Hide's tween deactivates it.
    if (engine::Transform* object = message ? message->Message() : nullptr;
        object && object->gameObject().ActiveSelf())
        object->SetPosition(transform().Position() + _messageOffset);
}

void AttentionVisualFeedback::OnDestroy() {
    if (engine::Transform* object = _detachedMessage.Get()) scene().Destroy(&object->gameObject());
    if (EnemyController* controller = _enemyController.Get())
        controller->AttentionChangedEvent.Unsubscribe(this, &AttentionVisualFeedback::OnAttentionChanged);
}

void AttentionVisualFeedback::OnAttentionChanged(bool isAttention) {
    if (AttentionMessage* message = _attentionMessage.Get()) {
        if (isAttention)
            message->Show();
        else
            message->Hide();
    }
    if (EyeSight* cone = _eyeSight.Get())
        cone->SetColor(isAttention ? _inAttentionColor : _outAttentionColor);
}

void AttentionVisualFeedback::VisitFields(engine::FieldVisitor& v) {
    v.Field("_enemyController", _enemyController);
    v.Field("_attentionMessage", _attentionMessage);
    v.Field("_inAttentionColor", _inAttentionColor);
    v.Field("_outAttentionColor", _outAttentionColor);
}
