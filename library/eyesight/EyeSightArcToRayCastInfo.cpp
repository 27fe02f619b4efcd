#include "library/eyesight/EyeSightArcToRayCastInfo.h"

#include <cmath>
#include <string>

#include "library/eyesight/MatrixOps.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"

namespace TazuLabs::EyeSight {

void EyeSightArcToRayCastInfo::Generate(std::span<const EyeSightArcInfo> arcInfos) {
    _rayCastInfos.resize(arcInfos.size());
    for (std::size_t i = 0; i < arcInfos.size(); ++i)
        Generate(arcInfos[i], _rayCastInfos[i]);
}

EyesightRayCastInfo EyeSightArcToRayCastInfo::Generate(const EyeSightArcInfo& arcInfo) const {
    EyesightRayCastInfo info;
    Generate(arcInfo, info);
    return info;
}

void EyeSightArcToRayCastInfo::Generate(const EyeSightArcInfo& arcInfo, EyesightRayCastInfo& out) const {
    out.origin = arcInfo.origin;
    out.radius = arcInfo.radius;
    const engine::Transform* transform = arcInfo.meshTransform.Get();
    if (!transform || !SettingsValid()) {
        out.directions.clear();
        return;
    }
    const std::vector<engine::Vector3>& fan = LocalFan(arcInfo.angle);
    // Read now, so this frame's rotation and scale shape the fan.
    const engine::Matrix4x4 m = transform->LocalToWorldMatrix();
    out.directions.resize(fan.size());
    for (std::size_t i = 0; i < fan.size(); ++i)
        out.directions[i] = detail::ApplyToDirection(m, fan[i]);
}

const std::vector<engine::Vector3>& EyeSightArcToRayCastInfo::LocalFan(float angle) const {
    // Cones mostly share one opening angle: the unit fan is worked out again only when it changes.
    const FanKey key{angle, _useFixedStep, _rayCount, _fixedStep};
    if (_localFanKey && *_localFanKey == key) return _localFan;
    int n = _rayCount;
    float step = angle / static_cast<float>(_rayCount);
    if (_useFixedStep) {
        n = static_cast<int>(std::ceil(angle / _fixedStep));
        step = _fixedStep;
    }
    _localFan.clear();
    for (int i = 0; i <= n; ++i) {
        const float a = step * static_cast<float>(i) - step * static_cast<float>(n) * 0.5f;
        _localFan.push_back(GetVectorFromAngle(a));
    }
    _localFanKey = key;
    return _localFan;
}

engine::Vector3 EyeSightArcToRayCastInfo::GetVectorFromAngle(float angleDegrees) {
    const float a = angleDegrees * engine::Deg2Rad;
    return {std::sin(a), 0.0f, std::cos(a)};
}

bool EyeSightArcToRayCastInfo::SettingsValid() const {
    const bool valid = _useFixedStep ? (std::isfinite(_fixedStep) && _fixedStep > 0) : _rayCount >= 1;
    if (!valid && !_reportedBadSettings) {
        _reportedBadSettings = true;
        const std::string what = _useFixedStep
                                     ? "_fixedStep must be above 0 degrees, is " + std::to_string(_fixedStep)
                                     : "_rayCount must be at least 1, is " + std::to_string(_rayCount);
        engine::Log::Error("EyeSightArcToRayCastInfo on '" + name() + "': " + what +
                           "; sight cones get no rays");
    }
    if (valid) _reportedBadSettings = false;
    return valid;
}

void EyeSightArcToRayCastInfo::VisitFields(engine::FieldVisitor& v) {
    v.Field("_useFixedStep", _useFixedStep);
    v.Field("_rayCount", _rayCount, engine::NonNegative);
    v.Field("_fixedStep", _fixedStep, engine::NonNegative);
}

} // namespace TazuLabs::EyeSight
