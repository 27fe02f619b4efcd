#pragma once
// MainPlayerProvider: the scene service that gives the scene's one Player (frame thread).
#include "library/services/Singleton.h"
#include "platform/scene/Fields.h"

class Player;

// Gives the scene's one Player (designer-set).
class MainPlayerProvider : public Singleton<MainPlayerProvider> {
public:
    Player* GetPlayer() const; // null when unset or destroyed
    void SetPlayer(Player* player);
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<Player> _player;
};
