#pragma once
// ParallelRaycaster: casts a flat array of rays as one batched query on the job threads of the
// scene's physics world and keeps one answer per ray. Frame thread only; Raycast returns when every
// ray is answered, so nothing is in flight between calls. Must not run during a physics step.
#include <span>
#include <vector>

#include "library/eyesight/EyeSightRecords.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Component.h"

namespace TazuLabs::EyeSight {

class ParallelRaycaster : public engine::Component {
public:
    // Smallest share of the batch one worker job takes.
    static constexpr int MinCommandsPerJob = 10;

    // Casts every ray (nearest hit, triggers skipped) and leaves one result per ray, in the same order,
    // in RayCastResults(). The command and hit buffers are kept and reused from call to call.
    void Raycast(std::span<const RayCastInfo> rayCastInfos);
    // The last results; valid until the next Raycast.
    const std::vector<RayCastResult>& RayCastResults() const { return _rayCastResults; }

    // The two copying steps, exposed for tests: rays to query commands, hit records to results.
    // `commands` must be as long as `rayCastInfos`.
    static void FillCommands(std::span<const RayCastInfo> rayCastInfos,
                             std::span<engine::RaycastCommand> commands);
    static void FillResults(std::span<const engine::RaycastHit> hits, std::vector<RayCastResult>& results);

    // ---- Raycast in two steps, for the frame driver's fused ray job ----
    // Frame thread: sizes the results for `count` rays and prepares the scene's batched query.
    void PrepareRaycast(std::size_t count);
    // Job threads, disjoint ranges at once (after PrepareRaycast, before anything else changes the
    // physics world): casts rays [begin, begin + size) and leaves their results in RayCastResults().
    // Each calling thread keeps scratch for 2,048 commands and hits (about 160 KB), allocated at its
    // first call and reused until it ends.
    void CastRange(std::span<const RayCastInfo> rayCastInfos, std::size_t begin);

private:
    std::vector<engine::RaycastCommand> _commands;
    std::vector<engine::RaycastHit> _hits;
    std::vector<RayCastResult> _rayCastResults;
    engine::RaycastBatchQuery _query;
};

} // namespace TazuLabs::EyeSight
