#pragma once
// EyeSightArcToRayCastInfo: turns each registered cone (an arc) into a fan of world-space ray
// directions. One in the scene, beside the frame driver; its settings apply to every cone.
// Frame thread only.
#include <cstddef>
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

    // ---- Generate(arcInfos) in two steps, for the frame driver's parallel ray job ----
    // Frame thread: sizes RayCastInfos() for the arcs, works out their unit fans and writes each arc's
    // ray count (0 for an arc whose transform is gone, or with bad settings) into `counts`.
    void PrepareGenerate(std::span<const EyeSightArcInfo> arcInfos, std::vector<int>& counts);
    // Any thread, between PrepareGenerate and the next change of this component, distinct i at once:
    // fan i, as Generate(arcInfos) makes it. Reads the cone's transform (not written while the frame
    // thread waits for the job).
    void GenerateAt(std::size_t i, const EyeSightArcInfo& arcInfo);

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
    struct FanKey {
        float angle;
        bool useFixedStep;
        int rayCount;
        float fixedStep;
        bool operator==(const FanKey&) const = default;
    };
    // The unit directions of one opening angle, in the cone's own space.
    struct Fan {
        FanKey key;
        std::vector<engine::Vector3> directions;
    };

    bool SettingsValid() const;
    // Index in _fans of the fan for an opening angle with the current settings (made when missing).
    std::size_t FanIndex(float angle) const;
    static void Orient(const std::vector<engine::Vector3>& fan, const engine::Transform& transform,
                       EyesightRayCastInfo& out);

    bool _useFixedStep = false;
    int _rayCount = 4;
    float _fixedStep = 5;
    std::vector<EyesightRayCastInfo> _rayCastInfos;
    mutable bool _reportedBadSettings = false;
    // Cones mostly share one opening angle: each distinct angle's unit fan is looked up once a frame
    // (PrepareGenerate starts the list over, so changing angles cannot fill it) and worked out again
    // only when its place in the list held another angle or other settings.
    mutable std::vector<Fan> _fans;
    mutable std::size_t _fanCount = 0;
    std::vector<std::ptrdiff_t> _fanOfArc; // per arc of the last PrepareGenerate; -1: no fan
    std::vector<int> _scratchCounts;
};

} // namespace TazuLabs::EyeSight
