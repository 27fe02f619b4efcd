#pragma once
// TriggerEventHandler: relays the contacts of the trigger volume on its object (the player's catch
// zone) as events carrying the other collider (valid during the call). Frame thread only, from the
// physics step's trigger callbacks.
#include "platform/core/Event.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Component.h"

class TriggerEventHandler : public engine::Component {
public:
    engine::Event<engine::Collider&> TriggerEnterEvent;
    engine::Event<engine::Collider&> TriggerExitEvent;

    void OnTriggerEnter(engine::Collider& other) override { TriggerEnterEvent.Raise(other); }
    void OnTriggerExit(engine::Collider& other) override { TriggerExitEvent.Raise(other); }
};
