/*
 * Fills the component registry with twelve types, each under a text name, in one flat list without
 * conditions or state. EnemyController, EnemyChasingController and the animation and camera shake
 * components are not part of the list, so changing their registration does not belong here.
 */
#include "game/enemies/EnemyComponents.h"

#include "game/enemies/Bullet.h"
#include "game/enemies/BulletHitHandler.h"
#include "game/enemies/Catchable.h"
#include "game/enemies/DamageInfo.h"
#include "game/enemies/DynamicFrictionController.h"
#include "game/enemies/EnemyKilledDetector.h"
#include "game/enemies/EnemyShootHandler.h"
#include "game/enemies/EnemyStunHandler.h"
#include "game/enemies/Gun.h"
#include "game/enemies/QuadraticDrag.h"
#include "game/enemies/RangeShooter.h"
#include "game/enemies/ShootConfigSetter.h"
#include "platform/physics/Physics.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/GameObject.h"

void RegisterEnemyComponents() {
    using engine::ComponentRegistry;
    // The name is a separate literal: renaming a class in code leaves its registered name as it
    // was unless the string is changed as well.
    ComponentRegistry::Register<Catchable>("Catchable");
    ComponentRegistry::Register<DynamicFrictionController>("DynamicFrictionController");
    ComponentRegistry::Register<QuadraticDrag>("QuadraticDrag");
    ComponentRegistry::Register<Gun>("Gun");
    ComponentRegistry::Register<EnemyShootHandler>("EnemyShootHandler");
    ComponentRegistry::Register<Bullet>("Bullet");
    ComponentRegistry::Register<BulletHitHandler>("BulletHitHandler");
    ComponentRegistry::Register<DamageInfo>("DamageInfo");
    ComponentRegistry::Register<ShootConfigSetter>("ShootConfigSetter");
    ComponentRegistry::Register<EnemyStunHandler>("EnemyStunHandler");
    ComponentRegistry::Register<EnemyKilledDetector>("EnemyKilledDetector");
    ComponentRegistry::Register<RangeShooter>("RangeShooter");
}
