#include "library/eyesight/ParallelRaycaster.h"

#include <algorithm>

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
    _rayCastResults.resize(count);
    // Every job thread reads the query: kept as it is when the new one is the same.
    detail::StoreIfChanged(_query, scene().Service<engine::PhysicsWorld>().PrepareRaycastBatch());
}

void ParallelRaycaster::CastRange(std::span<const RayCastInfo> rayCastInfos, std::size_t begin) {
    // The commands and hits go through scratch of the calling thread, reused range after range, not
    // through slices of shared arrays: a slice's lines were wherever the thread that last cast it
    // left them (a frame on 15 threads ran 3-5 us faster). Chunks of up to 2,048 rays keep the cost
    // of each call small when one thread casts a whole frame.
    constexpr std::size_t Chunk = 2048;
    thread_local std::vector<engine::RaycastCommand> commandScratch(Chunk);
    thread_local std::vector<engine::RaycastHit> hitScratch(Chunk);
    for (std::size_t first = 0; first < rayCastInfos.size(); first += Chunk) {
        const std::size_t n = std::min(Chunk, rayCastInfos.size() - first);
        const std::span<engine::RaycastCommand> commands(commandScratch.data(), n);
        const std::span<engine::RaycastHit> hits(hitScratch.data(), n);
        FillCommands(rayCastInfos.subspan(first, n), commands);
        _query.Cast(commands, hits);
        for (std::size_t i = 0; i < n; ++i)
            _rayCastResults[begin + first + i] = ResultOf(hits[i]);
    }
}

} // namespace TazuLabs::EyeSight
