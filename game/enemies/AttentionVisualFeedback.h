#pragma once
// AttentionVisualFeedback: shows an enemy's attentive state. On every change of the coordinator's
// attentive flag it pops the attention message in (attentive) or out (calm) and recolours the vision
// cone (red when attentive, white when calm, by default). The message object is detached from the
// enemy at creation so it does not turn with it, and is kept at its place above the enemy late in
// every frame (LateUpdate); it is destroyed with the enemy. Frame thread only.
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

class AttentionMessage;
class EnemyController;
class EyeSight;

class AttentionVisualFeedback : public engine::Component {
public:
    void OnAttentionChanged(bool isAttention);

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<EnemyController> _enemyController;
    engine::Handle<AttentionMessage> _attentionMessage;
    engine::Color _inAttentionColor{1, 0, 0, 1};
    engine::Color _outAttentionColor{1, 1, 1, 1};
    engine::Handle<EyeSight> _eyeSight;
    // The detached message object, held here: at destruction the AttentionMessage beside this
    // component reads as absent already, while the message at the root still has to go.
    engine::Handle<engine::Transform> _detachedMessage;
    engine::Vector3 _messageOffset{0}; // the message's place relative to the enemy, world units
};
