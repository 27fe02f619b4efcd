#include "library/eyesight/ParallelRaycaster.h"

#include "library/eyesight/StoreIfChanged.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace TazuLabs::EyeSight {

namespace {
RayCastResult ResultOf(const engine::RaycastHit& hit) {
    return RayCastResult{hit.collider != nullptr, hit.point, hit.distance};
}
} // namespace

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
        results[i] = ResultOf(hits[i]);
}

void ParallelRaycaster::PrepareRaycast(std::size_t count) {
    _commands.resize(count);
    _hits.resize(count);
    _rayCastResults.resize(count);
    // Every job thread reads the query: kept as it is when the new one is the same.
    detail::StoreIfChanged(_query, scene().Service<engine::PhysicsWorld>().PrepareRaycastBatch());
}

void ParallelRaycaster::CastRange(std::span<const RayCastInfo> rayCastInfos, std::size_t begin) {
    const std::span<engine::RaycastCommand> commands(_commands.data() + begin, rayCastInfos.size());
    const std::span<engine::RaycastHit> hits(_hits.data() + begin, rayCastInfos.size());
    FillCommands(rayCastInfos, commands);
    _query.Cast(commands, hits);
    for (std::size_t i = 0; i < hits.size(); ++i)
        _rayCastResults[begin + i] = ResultOf(hits[i]);
}

} // namespace TazuLabs::EyeSight
