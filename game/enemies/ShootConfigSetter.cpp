/*
 * Copies two configured values into the gun once; without a gun or a configuration, the gun keeps
 * its own.
 */
#include "game/enemies/ShootConfigSetter.h"

#include "game/enemies/Gun.h"
#include "game/flow/GameConfigProvider.h"
#include "platform/scene/GameObject.h"

void ShootConfigSetter::Start() {
    Gun* gun = _gun.Get();
    const GameConfig* config = GameConfigProvider::Config();
    if (!gun || !config) return;
    gun->SetBulletSpeed(config->bulletSpeed);
    gun->SetShootInterval(config->shootInterval());
}
