#pragma once
// EyeSightParallelRaycasterManager: flattens the fans of all cones into one batch of rays, casts it
// through the ParallelRaycaster and regroups the answers per cone. One in the scene, beside the
// frame driver. Frame thread only; Raycast returns with every ray answered.
#include <cstdint>
#include <span>
#include <vector>

#include "library/eyesight/EyeSightRecords.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Component.h"

namespace TazuLabs::EyeSight {

class ParallelRaycaster;
class EyeSightArcToRayCastInfo;

class EyeSightParallelRaycasterManager : public engine::Component {
public:
    // Casts every ray of every fan and leaves the answers, one record per fan in fan order, in
    // EyesightRayCastResults(). Without a ParallelRaycaster set, logs an error once and leaves
    // every ray unanswered (no hits).
    void Raycast(std::span<const EyesightRayCastInfo> eyesightRayCastInfos);
    // The last regrouped answers; valid until the next Raycast.
    const std::vector<EyesightRayCastResult>& EyesightRayCastResults() const {
        return _eyesightRayCastResults;
    }

    // Flattening: one ray per direction, fan after fan, with the fan's origin and radius and this
    // manager's layer mask, into FlatRayCastInfos().
    void GetRayCastInfos(std::span<const EyesightRayCastInfo> infos);
    const std::vector<RayCastInfo>& FlatRayCastInfos() const { return _flatRayCastInfos; }
    // Regrouping: the flat answers back into one record per fan (sizes from the fans' direction counts;
    // `rayCastResults` must hold at least their sum).
    void GetterResults(std::span<const EyesightRayCastInfo> infos,
                       std::span<const RayCastResult> rayCastResults);

    // The frame driver's form of arcToRays.Generate(arcs) followed by Raycast(its fans): the same
    // fans, flat rays and answers, made inside the one batched ray job, cone by cone on the job
    // threads (each cone's fan made, flattened, cast and regrouped by the thread that casts it).
    // Frame thread; returns with every ray answered.
    void RaycastArcs(EyeSightArcToRayCastInfo& arcToRays, std::span<const EyeSightArcInfo> arcs);
    // RaycastArcs in steps, for a driver that adds its own per-cone work to the ray job: PrepareArcs on
    // the frame thread (sizes everything, prepares the physics query), then CastCones over disjoint
    // ranges of cones on the job threads (batches of ConesPerRayJob()), until the next PrepareArcs.
    // `arcs` must outlive the job.
    void PrepareArcs(EyeSightArcToRayCastInfo& arcToRays, std::span<const EyeSightArcInfo> arcs);
    std::size_t ConesPerRayJob() const;
    // Frames with fewer rays than this cast them all in one batch on the calling thread.
    static constexpr std::size_t MinRaysToSplit = 2048;
    // Rays per fan of the last PrepareArcs (or GetRayCastInfos / GetterResults).
    std::span<const int> FanRayCounts() const { return _counts; }
    void CastCones(std::size_t begin, std::size_t end);

    // Layers that stop sight rays (bit n = layer n); by default all but "Ignore Raycast".
    std::uint32_t LayerMask() const { return _layerMask; }
    void SetLayerMask(std::uint32_t layerMask) { _layerMask = layerMask; }
    void SetParallelRaycaster(ParallelRaycaster* raycaster);

    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<ParallelRaycaster> _parallelRaycaster;
    std::uint32_t _layerMask = engine::LayerMask::DefaultRaycastLayers;
    float _maxDistance = 0;                                     // designer-set, not read
    std::vector<engine::Handle<engine::Transform>> _directions; // designer-set, not read
    std::vector<RayCastInfo> _flatRayCastInfos;
    std::vector<RayCastResult> _unanswered;
    std::vector<EyesightRayCastResult> _eyesightRayCastResults;
    std::vector<int> _counts;         // rays per fan of the fused job
    std::vector<std::size_t> _starts; // first flat ray of each fan
    std::vector<int> _sizedCounts;    // rays per fan that _eyesightRayCastResults are sized for
    bool _reportedMissingRaycaster = false;
    struct ArcJob {
        EyeSightArcToRayCastInfo* arcToRays = nullptr;
        std::span<const EyeSightArcInfo> arcs;
        ParallelRaycaster* raycaster = nullptr;
        bool operator==(const ArcJob& o) const {
            return arcToRays == o.arcToRays && arcs.data() == o.arcs.data() && arcs.size() == o.arcs.size() &&
                   raycaster == o.raycaster;
        }
    } _job; // the arcs being cast (between PrepareArcs and the end of the job)

    ParallelRaycaster* RaycasterOrReport();
    void CountRays(std::span<const EyesightRayCastInfo> infos);
    // First flat ray of each fan for these ray counts; returns the total.
    std::size_t FanStarts(std::span<const int> counts);
    void SizeResults(std::span<const int> counts);
    void FlattenFan(std::size_t i, const EyesightRayCastInfo& info);
    void RegroupFan(std::size_t i, std::span<const RayCastResult> rayCastResults);
};

} // namespace TazuLabs::EyeSight
