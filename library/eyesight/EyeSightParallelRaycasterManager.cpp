/*
 * Answers the sight rays of all cones as one flat array, then splits the answers back into one
 * record per cone. Two routes lead there: Raycast takes finished fans and works through them in
 * one pass, while PrepareArcs followed by CastCones generates, flattens, casts and regroups ranges
 * of cones on job threads. Both rest on the ray counts and start offsets per cone, which must be
 * computed before any fan is flattened or regrouped, because those offsets place each cone's rays
 * in the shared array.
 */
#include "library/eyesight/EyeSightParallelRaycasterManager.h"

#include <algorithm>

#include "library/eyesight/EyeSightArcToRayCastInfo.h"
#include "library/eyesight/ParallelRaycaster.h"
#include "library/eyesight/StoreIfChanged.h"
#include "platform/core/Log.h"
#include "platform/jobs/JobSystem.h"
#include "platform/scene/GameObject.h"

namespace TazuLabs::EyeSight {

void EyeSightParallelRaycasterManager::Raycast(std::span<const EyesightRayCastInfo> eyesightRayCastInfos) {
    GetRayCastInfos(eyesightRayCastInfos);
    if (ParallelRaycaster* raycaster = RaycasterOrReport()) {
        raycaster->Raycast(_flatRayCastInfos);
        GetterResults(eyesightRayCastInfos, raycaster->RayCastResults());
        return;
    }
    // Default results of the same length go through the same regrouping, so callers still get one
    // correctly sized record per fan and no hits left from an earlier cast.
    _unanswered.assign(_flatRayCastInfos.size(), RayCastResult{});
    GetterResults(eyesightRayCastInfos, _unanswered);
}

ParallelRaycaster* EyeSightParallelRaycasterManager::RaycasterOrReport() {
    if (ParallelRaycaster* raycaster = _parallelRaycaster.Get()) {
        // Finding a raycaster re-arms the report, so losing it again later logs one more error
        // instead of staying silent.
        _reportedMissingRaycaster = false;
        return raycaster;
    }
    if (!_reportedMissingRaycaster) {
        _reportedMissingRaycaster = true;
        engine::Log::Error("EyeSightParallelRaycasterManager on '" + name() +
                           "': _parallelRaycaster is not set; sight rays are not cast");
    }
    return nullptr;
}

void EyeSightParallelRaycasterManager::RaycastArcs(EyeSightArcToRayCastInfo& arcToRays,
                                                   std::span<const EyeSightArcInfo> arcs) {
    PrepareArcs(arcToRays, arcs);
    engine::ParallelForBatches(0, arcs.size(), ConesPerRayJob(),
                               [&](std::size_t begin, std::size_t end) { CastCones(begin, end); });
}

void EyeSightParallelRaycasterManager::PrepareArcs(EyeSightArcToRayCastInfo& arcToRays,
                                                   std::span<const EyeSightArcInfo> arcs) {
    // The counts come first: the offsets, the result sizes and the flat array's length all derive
    // from them. Sizing everything here means the job threads write into existing elements and
    // never resize a shared vector.
    arcToRays.PrepareGenerate(arcs, _counts);
    const std::size_t total = FanStarts(_counts);
    SizeResults(_counts);
    _flatRayCastInfos.resize(total);
    detail::StoreIfChanged(_job, ArcJob{&arcToRays, arcs, RaycasterOrReport()}); // every job thread reads it
    if (_job.raycaster)
        _job.raycaster->PrepareRaycast(total);
    else
        _unanswered.assign(total, RayCastResult{});
}

std::size_t EyeSightParallelRaycasterManager::ConesPerRayJob() const {
    // Small batches, down to one cone, so that cones of unequal cost even out and the threads finish
    // together (each thread keeps its cones from frame to frame, so a batch costs little to hand
    // out); at most about sixteen per thread, and each at least one worker job's worth of rays.
    const auto threads = static_cast<std::size_t>(engine::MaxJobThreads());
    // At least 1, so that a frame without cones still yields a batch size of 1 and the division
    // below cannot be by zero.
    const std::size_t cones = std::max<std::size_t>(1, _counts.size());
    // A few hundred rays cost less than waking the job threads (and keeping them awake after):
    // those frames cast on the calling thread, in one batch.
    if (_flatRayCastInfos.size() < MinRaysToSplit) return cones;
    // With more cones than rays the integer division gives 0, which the last term below would
    // divide by.
    const std::size_t raysPerCone = std::max<std::size_t>(1, _flatRayCastInfos.size() / cones);
    // The largest term wins. With 1000 cones and 8 threads the middle one is 1000 / 128 = 7 cones;
    // the last one rounds up, so that a batch of average fans holds at least MinCommandsPerJob
    // rays.
    return std::max(
        {std::size_t{1}, cones / (16 * threads), ParallelRaycaster::MinCommandsPerJob / raysPerCone + 1});
}

// Flattens the whole range before casting, so its rays go out as one contiguous block, and
// regroups after the cast. Ranges running at the same time must not overlap, since each writes its
// cones' slices of the shared arrays without locking.
void EyeSightParallelRaycasterManager::CastCones(std::size_t begin, std::size_t end) {
    if (begin >= end) return;
    const std::vector<EyesightRayCastInfo>& fans = _job.arcToRays->RayCastInfos();
    for (std::size_t i = begin; i < end; ++i) {
        _job.arcToRays->GenerateAt(i, _job.arcs[i]);
        FlattenFan(i, fans[i]);
    }
    // The offsets have no closing entry, so the end is the last cone's start plus its count. With
    // counts 3, 5, 4 and starts 0, 3, 8, cones 1 to 2 cover rays 3 up to 12, nine in all.
    const std::size_t first = _starts[begin],
                      last = _starts[end - 1] + static_cast<std::size_t>(_counts[end - 1]);
    if (_job.raycaster)
        _job.raycaster->CastRange(std::span(_flatRayCastInfos).subspan(first, last - first), first);
    // The full result array, not the range's slice, because RegroupFan adds each cone's absolute
    // offset.
    const std::span<const RayCastResult> results =
        _job.raycaster ? std::span<const RayCastResult>(_job.raycaster->RayCastResults())
                       : std::span<const RayCastResult>(_unanswered);
    for (std::size_t i = begin; i < end; ++i)
        RegroupFan(i, results);
}

// A running sum that excludes the current fan: counts 3, 5, 4 give starts 0, 3, 8 and return 12. A
// fan without rays shares its start with the next one.
std::size_t EyeSightParallelRaycasterManager::FanStarts(std::span<const int> counts) {
    _starts.resize(counts.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        detail::StoreIfChanged(_starts[i], total);
        total += static_cast<std::size_t>(counts[i]);
    }
    return total;
}

void EyeSightParallelRaycasterManager::SizeResults(std::span<const int> counts) {
    // The usual frame: the same fans as the last one, nothing to do (and nothing the job threads
    // read is written).
    if (_eyesightRayCastResults.size() == counts.size() && std::ranges::equal(counts, _sizedCounts)) return;
    _sizedCounts.assign(counts.begin(), counts.end());
    _eyesightRayCastResults.resize(counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const auto count = static_cast<std::size_t>(counts[i]);
        EyesightRayCastResult& result = _eyesightRayCastResults[i];
        result.hasHit.resize(count);
        result.points.resize(count);
        result.distances.resize(count);
    }
}

void EyeSightParallelRaycasterManager::CountRays(std::span<const EyesightRayCastInfo> infos) {
    _counts.resize(infos.size());
    for (std::size_t i = 0; i < infos.size(); ++i)
        _counts[i] = static_cast<int>(infos[i].directions.size());
}

// Writes through a raw pointer without bounds checks, so the flat array must already hold the
// total and the offsets must match this fan's direction count. The fan's radius becomes each ray's
// length.
void EyeSightParallelRaycasterManager::FlattenFan(std::size_t i, const EyesightRayCastInfo& info) {
    RayCastInfo* out = _flatRayCastInfos.data() + _starts[i];
    for (const engine::Vector3& direction : info.directions)
        *out++ = RayCastInfo{info.origin, direction, info.radius, _layerMask};
}

// The record's own size sets how many answers are read, so SizeResults must have run for the same
// counts as the offsets.
void EyeSightParallelRaycasterManager::RegroupFan(std::size_t i,
                                                  std::span<const RayCastResult> rayCastResults) {
    EyesightRayCastResult& result = _eyesightRayCastResults[i];
    const RayCastResult* in = rayCastResults.data() + _starts[i];
    for (std::size_t j = 0; j < result.points.size(); ++j, ++in) {
        // hasHit packs its flags into shared words, but each cone has its own vector, so threads
        // regrouping different cones do not write to the same word.
        result.hasHit[j] = in->hasHit;
        result.points[j] = in->point;
        result.distances[j] = in->distance;
    }
}

void EyeSightParallelRaycasterManager::GetRayCastInfos(std::span<const EyesightRayCastInfo> infos) {
    CountRays(infos);
    _flatRayCastInfos.resize(FanStarts(_counts));
    for (std::size_t i = 0; i < infos.size(); ++i)
        FlattenFan(i, infos[i]);
}

void EyeSightParallelRaycasterManager::GetterResults(std::span<const EyesightRayCastInfo> infos,
                                                     std::span<const RayCastResult> rayCastResults) {
    // Counted again from the given fans, so regrouping does not depend on a preceding
    // GetRayCastInfos call.
    CountRays(infos);
    FanStarts(_counts);
    SizeResults(_counts);
    for (std::size_t i = 0; i < infos.size(); ++i)
        RegroupFan(i, rayCastResults);
}

void EyeSightParallelRaycasterManager::SetParallelRaycaster(ParallelRaycaster* raycaster) {
    _parallelRaycaster = engine::Handle(raycaster);
}

void EyeSightParallelRaycasterManager::VisitFields(engine::FieldVisitor& v) {
    v.Field("_parallelRaycaster", _parallelRaycaster);
    // The mask passes through a signed int and back without losing bits: all 32 layers set reads
    // as -1 and returns as 0xFFFFFFFF. The write-back is what makes a value loaded by the visitor
    // take effect.
    int mask = static_cast<int>(_layerMask);
    v.Field("_layerMask", mask);
    _layerMask = static_cast<std::uint32_t>(mask);
    v.Field("_maxDistance", _maxDistance, engine::NonNegative);
    v.Field("_directions", _directions);
}

} // namespace TazuLabs::EyeSight
