#include "library/eyesight/ParallelRaycaster.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace TazuLabs::EyeSight {

void ParallelRaycaster::Raycast(std::span<const RayCastInfo> rayCastInfos) {
    _commands.resize(rayCastInfos.size());
    // Cleared first: a batch the physics world refuses (it logs why) then reads as misses, never as
    // the previous frame's hits.
    _hits.assign(rayCastInfos.size(), engine::RaycastHit{});
    FillCommands(rayCastInfos, _commands);
    if (!_commands.empty())
        scene().Service<engine::PhysicsWorld>().RaycastBatch(_commands, _hits, MinCommandsPerJob);
    FillResults(_hits, _rayCastResults);
}

void ParallelRaycaster::FillCommands(std::span<const RayCastInfo> rayCastInfos,
                                     std::span<engine::RaycastCommand> commands) {
    for (std::size_t i = 0; i < rayCastInfos.size(); ++i) {
        const RayCastInfo& info = rayCastInfos[i];
        commands[i] = engine::RaycastCommand{info.origin, info.direction, info.distance, info.layerMask};
    }
}

void ParallelRaycaster::FillResults(std::span<const engine::RaycastHit> hits,
                                    std::vector<RayCastResult>& results) {
    results.resize(hits.size());
    for (std::size_t i = 0; i < hits.size(); ++i)
        results[i] = RayCastResult{hits[i].collider != nullptr, hits[i].point, hits[i].distance};
}

} // namespace TazuLabs::EyeSight
