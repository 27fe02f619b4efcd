/*
 * Swaps the field's loaded damage for the configured value; without a configuration it stays.
 */
#include "game/enemies/DamageInfo.h"

#include "game/flow/GameConfigProvider.h"
#include "platform/scene/GameObject.h"

void DamageInfo::Start() {
    if (const GameConfig* config = GameConfigProvider::Config()) _damageAmount = config->bulletDamageAmount();
}
