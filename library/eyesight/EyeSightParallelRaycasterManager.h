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
    bool _reportedMissingRaycaster = false;
};

} // namespace TazuLabs::EyeSight
