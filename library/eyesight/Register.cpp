/*
 * Ties each of the six vision-cone component types to a string equal to its class name in the
 * engine's registry.
 */
#include "library/eyesight/Register.h"

#include "library/eyesight/EyeSightArcToRayCastInfo.h"
#include "library/eyesight/EyeSightMeshGenerator.h"
#include "library/eyesight/EyeSightParallelRaycasterManager.h"
#include "library/eyesight/EyeSightUpdater.h"
#include "library/eyesight/ParallelEyeSightMeshGenerationManager.h"
#include "library/eyesight/ParallelRaycaster.h"
#include "platform/scene/ComponentRegistry.h"

namespace TazuLabs::EyeSight {

void RegisterEyeSightComponents() {
    using engine::ComponentRegistry;
    // The type and the string are separate arguments that nothing here checks against each other,
    // so a renamed class needs both edited. Registration is unconditional, without the Find test
    // that RegisterMonetizationComponents uses.
    ComponentRegistry::Register<EyeSightArcToRayCastInfo>("EyeSightArcToRayCastInfo");
    ComponentRegistry::Register<EyeSightParallelRaycasterManager>("EyeSightParallelRaycasterManager");
    ComponentRegistry::Register<ParallelRaycaster>("ParallelRaycaster");
    ComponentRegistry::Register<EyeSightMeshGenerator>("EyeSightMeshGenerator");
    ComponentRegistry::Register<ParallelEyeSightMeshGenerationManager>(
        "ParallelEyeSightMeshGenerationManager");
    ComponentRegistry::Register<EyeSightUpdater>("EyeSightUpdater");
}

} // namespace TazuLabs::EyeSight
