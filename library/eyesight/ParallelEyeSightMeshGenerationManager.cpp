/*
 * Runs the sight-cone work of one frame as a fixed sequence on the calling thread, with one
 * parallel loop in the middle. The registered arcs are copied into _arcs, and the raycaster
 * manager and mesh generator are prepared from that copy. The loop then casts each batch of cones
 * and hands the answers to the generator, which builds the meshes last. Cone i has the same index
 * in the arcs, fans, answers and mesh inputs.
 */
#include "library/eyesight/ParallelEyeSightMeshGenerationManager.h"

#include <string>

#include "library/eyesight/EyeSightArcToRayCastInfo.h"
#include "library/eyesight/EyeSightMeshGenerator.h"
#include "library/eyesight/EyeSightParallelRaycasterManager.h"
#include "library/eyesight/StoreIfChanged.h"
#include "platform/core/Log.h"
#include "platform/jobs/JobSystem.h"
#include "platform/scene/GameObject.h"

namespace TazuLabs::EyeSight {

void ParallelEyeSightMeshGenerationManager::RunFrame() {
    if (!ReferencesPresent()) return;
    // Opened after the reference check, so a skipped frame adds no sample to the marker.
    ProfilerMarker::Scope scope(_marker);
    EyeSightMeshGenerator& generator = *_eyeSightMeshGenerator;
    generator.BeforeUpdate();
    const std::vector<EyeSightArcInfo>& registered = generator.EyeSightArcInfos();
    // resize keeps the surviving elements, so each slot is compared with what the same index held
    // last frame.
    _arcs.resize(registered.size());
    for (std::size_t i = 0; i < registered.size(); ++i)
        detail::StoreIfChanged(_arcs[i], registered[i]); // the ray job reads the copy
    // The one batched ray job: each cone's fan made, flattened, cast and regrouped, and its mesh
    // inputs filled, by the thread that casts it. Then the one mesh job builds every cone's mesh.
    EyeSightParallelRaycasterManager& rays = *_parallelRaycasterManager;
    // PrepareArcs has to come before PrepareMeshJob, which takes the ray counts read from the
    // raycaster manager.
    rays.PrepareArcs(*_eyeSightArcToRayCastInfo, _arcs);
    const bool prepared = generator.PrepareMeshJob(rays.FanRayCounts());
    const std::vector<EyesightRayCastInfo>& fans = _eyeSightArcToRayCastInfo->RayCastInfos();
    const std::vector<EyesightRayCastResult>& answers = rays.EyesightRayCastResults();
    engine::ParallelForBatches(0, _arcs.size(), rays.ConesPerRayJob(),
                               [&](std::size_t begin, std::size_t end) {
                                   // Casting comes first because FillConeInputs reads answers[i]
                                   // for the same cones. When prepared is false the rays are still
                                   // cast but no mesh inputs are filled.
                                   rays.CastCones(begin, end);
                                   for (std::size_t i = begin; prepared && i < end; ++i)
                                       generator.FillConeInputs(i, fans[i], answers[i]);
                               });
    generator.BuildMeshes(prepared);
}

bool ParallelEyeSightMeshGenerationManager::ReferencesPresent() {
    const char* missing = !_eyeSightMeshGenerator      ? "_eyeSightMeshGenerator"
                          : !_parallelRaycasterManager ? "_parallelRaycasterManager"
                          : !_eyeSightArcToRayCastInfo ? "_eyeSightArcToRayCastInfo"
                                                       : nullptr;
    // Finding all three references re-arms the error, so a later loss is logged again. With two
    // missing, only the first in the order above is named.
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
    _eyeSightMeshGenerator = engine::Handle(generator);
    _parallelRaycasterManager = engine::Handle(raycasterManager);
    _eyeSightArcToRayCastInfo = engine::Handle(arcToRayCastInfo);
}

void ParallelEyeSightMeshGenerationManager::VisitFields(engine::FieldVisitor& v) {
    v.Field("_eyeSightMeshGenerator", _eyeSightMeshGenerator);
    v.Field("_parallelRaycasterManager", _parallelRaycasterManager);
    v.Field("_eyeSightArcToRayCastInfo", _eyeSightArcToRayCastInfo);
}

} // namespace TazuLabs::EyeSight
