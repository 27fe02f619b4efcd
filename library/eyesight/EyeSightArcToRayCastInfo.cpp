/*
 * Builds a fan of unit directions for an opening angle in the cone's own space, then turns it by
 * each cone's transform into world-space rays. PrepareGenerate runs first and alone: it sizes the
 * output, finds or makes each cone's fan and stores its index in _fanOfArc. GenerateAt then reads
 * those fans and writes just its own output record, which lets different cones be handled at the
 * same time. The span overload runs both steps in turn, while the single-cone overloads go
 * straight to the shared fan list.
 */
#include "library/eyesight/EyeSightArcToRayCastInfo.h"

#include <cmath>
#include <string>

#include "library/eyesight/MatrixOps.h"
#include "library/eyesight/StoreIfChanged.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"

namespace TazuLabs::EyeSight {

void EyeSightArcToRayCastInfo::Generate(std::span<const EyeSightArcInfo> arcInfos) {
    std::vector<int>& counts = _scratchCounts;
    PrepareGenerate(arcInfos, counts);
    for (std::size_t i = 0; i < arcInfos.size(); ++i)
        GenerateAt(i, arcInfos[i]);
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
    constexpr std::size_t MaxFans = 32; // single fans asked for with ever new angles start the list over
    // Starting over lets FanIndex overwrite fans from place 0, and adding a fan can move the whole
    // list. A call here between PrepareGenerate and the last GenerateAt could therefore change
    // fans that _fanOfArc still refers to.
    if (_fanCount >= MaxFans) _fanCount = 0;
    Orient(_fans[FanIndex(arcInfo.angle)].directions, *transform, out);
}

void EyeSightArcToRayCastInfo::PrepareGenerate(std::span<const EyeSightArcInfo> arcInfos,
                                               std::vector<int>& counts) {
    _rayCastInfos.resize(arcInfos.size());
    _fanOfArc.resize(arcInfos.size());
    counts.resize(arcInfos.size());
    _fanCount = 0; // this frame's angles only
    const bool valid = SettingsValid();
    for (std::size_t i = 0; i < arcInfos.size(); ++i) {
        const engine::Transform* transform = arcInfos[i].meshTransform.Get();
        const bool live = valid && transform != nullptr;
        // The cone jobs read this transform's world matrices from worker threads.
        if (transform) transform->PrepareConcurrentReads();
        // GenerateAt tests for the -1 too, so the count of 0 stored here matches the empty fan
        // written there.
        const std::ptrdiff_t fan = live ? static_cast<std::ptrdiff_t>(FanIndex(arcInfos[i].angle)) : -1;
        detail::StoreIfChanged(_fanOfArc[i], fan);
        detail::StoreIfChanged(
            counts[i],
            fan >= 0 ? static_cast<int>(_fans[static_cast<std::size_t>(fan)].directions.size()) : 0);
    }
}

void EyeSightArcToRayCastInfo::GenerateAt(std::size_t i, const EyeSightArcInfo& arcInfo) {
    EyesightRayCastInfo& out = _rayCastInfos[i];
    out.origin = arcInfo.origin;
    out.radius = arcInfo.radius;
    const engine::Transform* transform = arcInfo.meshTransform.Get();
    if (_fanOfArc[i] < 0 || !transform) {
        out.directions.clear();
        return;
    }
    Orient(_fans[static_cast<std::size_t>(_fanOfArc[i])].directions, *transform, out);
}

void EyeSightArcToRayCastInfo::Orient(const std::vector<engine::Vector3>& fan,
                                      const engine::Transform& transform, EyesightRayCastInfo& out) {
    // Read now, so this frame's rotation and scale shape the fan.
    const detail::ColumnProducts m(transform.LocalToWorldMatrix());
    out.directions.resize(fan.size());
    for (std::size_t i = 0; i < fan.size(); ++i)
        m.Direction(fan[i], out.directions[i]);
}

std::size_t EyeSightArcToRayCastInfo::FanIndex(float angle) const {
    // The settings are part of the key, so a fan made before a setter call no longer matches and
    // needs no explicit reset.
    const FanKey key{angle, _useFixedStep, _rayCount, _fixedStep};
    for (std::size_t i = 0; i < _fanCount; ++i)
        if (_fans[i].key == key) return i;
    // Entries from _fanCount on are leftovers that keep their storage, and the list grows only
    // when none is left. The reference below has to be taken after this, since growing can move
    // the fans.
    if (_fanCount == _fans.size()) _fans.emplace_back();
    Fan& fan = _fans[_fanCount];
    // The same angles come in the same order frame after frame: the fan in this place is most often
    // the one asked for already.
    if (!fan.directions.empty() && fan.key == key) return _fanCount++;
    fan.key = key;
    int n = _rayCount;
    float step = angle / static_cast<float>(_rayCount);
    if (_useFixedStep) {
        // An angle of 12 with a step of 5 gives ceil(2.4) = 3 steps; the fan then spans 15
        // degrees, a little more than the cone.
        n = static_cast<int>(std::ceil(angle / _fixedStep));
        step = _fixedStep;
    }
    fan.directions.clear();
    for (int i = 0; i <= n; ++i) {
        // Centres the fan on forward: an angle of 90 with _rayCount 4 has a step of 22.5 and gives
        // -45, -22.5, 0, 22.5 and 45, five directions.
        const float a = step * static_cast<float>(i) - step * static_cast<float>(n) * 0.5f;
        fan.directions.push_back(GetVectorFromAngle(a));
    }
    return _fanCount++;
}

engine::Vector3 EyeSightArcToRayCastInfo::GetVectorFromAngle(float angleDegrees) {
    const float a = angleDegrees * engine::Deg2Rad;
    return {std::sin(a), 0.0f, std::cos(a)};
}

bool EyeSightArcToRayCastInfo::SettingsValid() const {
    const bool valid = _useFixedStep ? (std::isfinite(_fixedStep) && _fixedStep > 0) : _rayCount >= 1;
    // Only the setting in use is judged. The flag limits a run of bad checks to one log line, and
    // a good check clears it, so a later bad value is reported again.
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
