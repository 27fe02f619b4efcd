#include "library/eyesight/EyeSightParallelRaycasterManager.h"

#include "library/eyesight/ParallelRaycaster.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"

namespace TazuLabs::EyeSight {

void EyeSightParallelRaycasterManager::Raycast(std::span<const EyesightRayCastInfo> eyesightRayCastInfos) {
    GetRayCastInfos(eyesightRayCastInfos);
    if (ParallelRaycaster* raycaster = _parallelRaycaster.Get()) {
        _reportedMissingRaycaster = false;
        raycaster->Raycast(_flatRayCastInfos);
        GetterResults(eyesightRayCastInfos, raycaster->RayCastResults());
        return;
    }
    if (!_reportedMissingRaycaster) {
        _reportedMissingRaycaster = true;
        engine::Log::Error("EyeSightParallelRaycasterManager on '" + name() +
                           "': _parallelRaycaster is not set; sight rays are not cast");
    }
    _unanswered.assign(_flatRayCastInfos.size(), RayCastResult{});
    GetterResults(eyesightRayCastInfos, _unanswered);
}

void EyeSightParallelRaycasterManager::GetRayCastInfos(std::span<const EyesightRayCastInfo> infos) {
    std::size_t total = 0;
    for (const EyesightRayCastInfo& info : infos)
        total += info.directions.size();
    _flatRayCastInfos.resize(total);
    std::size_t k = 0;
    for (const EyesightRayCastInfo& info : infos)
        for (const engine::Vector3& direction : info.directions)
            _flatRayCastInfos[k++] = RayCastInfo{info.origin, direction, info.radius, _layerMask};
}

void EyeSightParallelRaycasterManager::GetterResults(std::span<const EyesightRayCastInfo> infos,
                                                     std::span<const RayCastResult> rayCastResults) {
    _eyesightRayCastResults.resize(infos.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < infos.size(); ++i) {
        EyesightRayCastResult& result = _eyesightRayCastResults[i];
        const std::size_t count = infos[i].directions.size();
        result.hasHit.resize(count);
        result.points.resize(count);
        result.distances.resize(count);
        for (std::size_t j = 0; j < count; ++j, ++k) {
            result.hasHit[j] = rayCastResults[k].hasHit;
            result.points[j] = rayCastResults[k].point;
            result.distances[j] = rayCastResults[k].distance;
        }
    }
}

void EyeSightParallelRaycasterManager::SetParallelRaycaster(ParallelRaycaster* raycaster) {
    _parallelRaycaster = raycaster;
}

void EyeSightParallelRaycasterManager::VisitFields(engine::FieldVisitor& v) {
    v.Field("_parallelRaycaster", _parallelRaycaster);
    int mask = static_cast<int>(_layerMask);
    v.Field("_layerMask", mask);
    _layerMask = static_cast<std::uint32_t>(mask);
    v.Field("_maxDistance", _maxDistance, engine::NonNegative);
    v.Field("_directions", _directions);
}

} // namespace TazuLabs::EyeSight
