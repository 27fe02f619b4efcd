#include "library/eyesight/ParallelEyeSightMeshGenerationManager.h"

#include <string>

#include "library/eyesight/EyeSightArcToRayCastInfo.h"
#include "library/eyesight/EyeSightMeshGenerator.h"
#include "library/eyesight/EyeSightParallelRaycasterManager.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"

namespace TazuLabs::EyeSight {

void ParallelEyeSightMeshGenerationManager::RunFrame() {
    if (!ReferencesPresent()) return;
    ProfilerMarker::Scope scope(_marker);
    EyeSightMeshGenerator& generator = *_eyeSightMeshGenerator;
    generator.BeforeUpdate();
    _arcs.assign(generator.EyeSightArcInfos().begin(), generator.EyeSightArcInfos().end());
    _eyeSightArcToRayCastInfo->Generate(_arcs);
    const std::vector<EyesightRayCastInfo>& infos = _eyeSightArcToRayCastInfo->RayCastInfos();
    _parallelRaycasterManager->Raycast(infos);
    generator.UpdateMeshes(infos, _parallelRaycasterManager->EyesightRayCastResults());
}

bool ParallelEyeSightMeshGenerationManager::ReferencesPresent() {
    const char* missing = !_eyeSightMeshGenerator      ? "_eyeSightMeshGenerator"
                          : !_parallelRaycasterManager ? "_parallelRaycasterManager"
                          : !_eyeSightArcToRayCastInfo ? "_eyeSightArcToRayCastInfo"
                                                       : nullptr;
    if (!missing) {
        _reportedMissing = false;
        return true;
    }
    if (!_reportedMissing) {
        _reportedMissing = true;
        engine::Log::Error("ParallelEyeSightMeshGenerationManager on '" + name() + "': " + missing +
                           " is not set; sight cones are not updated");
    }
    return false;
}

void ParallelEyeSightMeshGenerationManager::SetReferences(EyeSightMeshGenerator* generator,
                                                          EyeSightParallelRaycasterManager* raycasterManager,
                                                          EyeSightArcToRayCastInfo* arcToRayCastInfo) {
    _eyeSightMeshGenerator = generator;
    _parallelRaycasterManager = raycasterManager;
    _eyeSightArcToRayCastInfo = arcToRayCastInfo;
}

void ParallelEyeSightMeshGenerationManager::VisitFields(engine::FieldVisitor& v) {
    v.Field("_eyeSightMeshGenerator", _eyeSightMeshGenerator);
    v.Field("_parallelRaycasterManager", _parallelRaycasterManager);
    v.Field("_eyeSightArcToRayCastInfo", _eyeSightArcToRayCastInfo);
}

} // namespace TazuLabs::EyeSight
