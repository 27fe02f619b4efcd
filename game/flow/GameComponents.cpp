#include "game/flow/GameComponents.h"

#include "game/flow/GroupResetter.h"
#include "game/flow/Providers.h"
#include "game/player/Player.h"
#include "platform/scene/ComponentRegistry.h"

void RegisterGameComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<GroupResetter>("GroupResetter");
    ComponentRegistry::Register<MainPlayerProvider>("MainPlayerProvider");
    ComponentRegistry::Register<GameConfigProvider>("GameConfigProvider");
    ComponentRegistry::Register<Player>("Player");
}
