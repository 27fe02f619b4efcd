#pragma once
// Player: the player character's face to the rest of the game (death, body, level-start reset).
// Frame thread only.
#include "platform/core/Event.h"
#include "platform/scene/Component.h"

class GroupResetter;

class Player : public engine::Component {
public:
    // Raised once per death of the player.
    engine::Event<> DeathEvent;

    bool IsDead() const { return _isDead; }
    GroupResetter* GetGroupResetter() const { return _groupResetter.Get(); }
    void VisitFields(engine::FieldVisitor& v) override;

private:
    bool _isDead = false;
    engine::Handle<GroupResetter> _groupResetter;
};
