#pragma once
// EyeSightArcToRayCastInfo: turns each registered cone (an arc) into a fan of world-space ray
// directions. One in the scene, beside the frame driver; its settings apply to every cone.
// Frame thread only.
#include <optional>
#include <span>
#include <vector>

#include "library/eyesight/EyeSightRecords.h"
#include "platform/scene/Component.h"

namespace TazuLabs::EyeSight {

class EyeSightArcToRayCastInfo : public engine::Component {
public:
    // Replaces RayCastInfos() with one fan per arc, in the same order. The fans' storage is reused
    // from the previous call. Arcs whose transform no longer exists get an empty fan.
    void Generate(std::span<const EyeSightArcInfo> arcInfos);
    // The fan of one arc (a fresh record).
    EyesightRayCastInfo Generate(const EyeSightArcInfo& arcInfo) const;
    // The fan of one arc written into `out` (its storage reused).
    void Generate(const EyeSightArcInfo& arcInfo, EyesightRayCastInfo& out) const;

    // (sin a, 0, cos a) for a in degrees: 0 = forward (+z), positive toward the right (+x).
    static engine::Vector3 GetVectorFromAngle(float angleDegrees);

    // The last generated fans; valid until the next Generate.
    const std::vector<EyesightRayCastInfo>& RayCastInfos() const { return _rayCastInfos; }

    // Settings: with a fixed step the fan has ceil(angle / fixedStep) steps of fixedStep degrees,
    // otherwise rayCount steps spread over the angle; either way one ray more than steps.
    // rayCount must be at least 1 and fixedStep (degrees) above 0: other values give empty fans and
    // an error in the log.
    bool UseFixedStep() const { return _useFixedStep; }
    void SetUseFixedStep(bool useFixedStep) { _useFixedStep = useFixedStep; }
    int RayCount() const { return _rayCount; }
    void SetRayCount(int rayCount) { _rayCount = rayCount; }
    float FixedStep() const { return _fixedStep; }
    void SetFixedStep(float fixedStepDegrees) { _fixedStep = fixedStepDegrees; }

    void VisitFields(engine::FieldVisitor& v) override;

private:
    bool SettingsValid() const;
    // The fan's directions in the cone's own space (unit length) for an opening angle.
    const std::vector<engine::Vector3>& LocalFan(float angle) const;

    struct FanKey {
        float angle;
        bool useFixedStep;
        int rayCount;
        float fixedStep;
        bool operator==(const FanKey&) const = default;
    };

    bool _useFixedStep = false;
    int _rayCount = 4;
    float _fixedStep = 5;
    std::vector<EyesightRayCastInfo> _rayCastInfos;
    mutable bool _reportedBadSettings = false;
    mutable std::optional<FanKey> _localFanKey;
    mutable std::vector<engine::Vector3> _localFan;
};

} // namespace TazuLabs::EyeSight
