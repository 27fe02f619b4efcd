/*
 * Looks up the provider afresh on each call and caches nothing.
 */
#include "game/flow/GameConfigProvider.h"

GameConfig* GameConfigProvider::Config() {
    GameConfigProvider* provider = Instance();
    return provider ? provider->_gameConfig.Get() : nullptr;
}
