#pragma once
// EnemyAttentionPointBroadcaster: the scene-wide channel through which enemies alert each other.
// An enemy that sees the player, is bumped by the player, fires, recovers from a throw or dies
// broadcasts a world point; every enemy hears every broadcast and decides by its own attention
// radius whether it concerns it (AttentionCatcherController). Frame thread only; listeners run
// inside BroadcastAttentionPoint, in subscription order.
#include "library/services/Singleton.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"

namespace engine {
class Transform;
}

class EnemyAttentionPointBroadcaster : public Singleton<EnemyAttentionPointBroadcaster> {
public:
    // The sending enemy's transform and the point (world).
    engine::Event<engine::Transform*, engine::Vector3> AttentionPointUpdatedEvent;

    void BroadcastAttentionPoint(engine::Transform* attentionPoint,
                                 const engine::Vector3& attentionPointPosition) {
        AttentionPointUpdatedEvent.Raise(attentionPoint, attentionPointPosition);
    }
};
