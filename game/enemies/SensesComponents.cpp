/*
 * Enters the types behind the enemies' senses and movement in the component registry, each under a
 * string key equal to its class name. The function only makes Register calls and keeps no state.
 * The key and the class are separate things: renaming a class here does not change its key, and
 * anything that looks the type up needs the key unchanged.
 */
#include "game/enemies/SensesComponents.h"

#include "game/enemies/AttentionCatcherController.h"
#include "game/enemies/AttentionMessage.h"
#include "game/enemies/AttentionVisualFeedback.h"
#include "game/enemies/EnemyAttentionPointBroadcaster.h"
#include "game/enemies/EnemyChasingController.h"
#include "game/enemies/EnemyController.h"
#include "game/enemies/EnemyListProvider.h"
#include "game/enemies/EnemyVisionController.h"
#include "game/enemies/EyeSight.h"
#include "game/enemies/FieldOfView.h"
#include "game/enemies/MoveAlongPath.h"
#include "game/enemies/NavigationControllerBehaviour.h"
#include "game/enemies/WithPlayerCollisionDetector.h"
#include "platform/scene/ComponentRegistry.h"

void RegisterEnemySensesComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<MoveAlongPath>("MoveAlongPath");
    ComponentRegistry::Register<EnemyVisionController>("EnemyVisionController");
    ComponentRegistry::Register<EyeSight>("EyeSight");
    ComponentRegistry::Register<FieldOfView>("FieldOfView");
    ComponentRegistry::Register<EnemyChasingController>("EnemyChasingController");
    // The behaviour is registered, not the NavigationController it owns: that one is a plain
    // object, built by the behaviour in Init and not a component.
    ComponentRegistry::Register<NavigationControllerBehaviour>("NavigationControllerBehaviour");
    ComponentRegistry::Register<EnemyListProvider>("EnemyListProvider");
    ComponentRegistry::Register<EnemyAttentionPointBroadcaster>("EnemyAttentionPointBroadcaster");
    ComponentRegistry::Register<AttentionMessage>("AttentionMessage");
    ComponentRegistry::Register<AttentionCatcherController>("AttentionCatcherController");
    ComponentRegistry::Register<WithPlayerCollisionDetector>("WithPlayerCollisionDetector");
    ComponentRegistry::Register<EnemyController>("EnemyController");
    ComponentRegistry::Register<AttentionVisualFeedback>("AttentionVisualFeedback");
}
