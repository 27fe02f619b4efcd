#include "game/enemies/SensesComponents.h"

#include "game/enemies/EnemyChasingController.h"
#include "game/enemies/EnemyVisionController.h"
#include "game/enemies/EyeSight.h"
#include "game/enemies/FieldOfView.h"
#include "game/enemies/MoveAlongPath.h"
#include "game/enemies/NavigationControllerBehaviour.h"
#include "platform/scene/ComponentRegistry.h"

void RegisterEnemySensesComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<MoveAlongPath>("MoveAlongPath");
    ComponentRegistry::Register<EnemyVisionController>("EnemyVisionController");
    ComponentRegistry::Register<EyeSight>("EyeSight");
    ComponentRegistry::Register<FieldOfView>("FieldOfView");
    ComponentRegistry::Register<EnemyChasingController>("EnemyChasingController");
    ComponentRegistry::Register<NavigationControllerBehaviour>("NavigationControllerBehaviour");
}
