/*
 * Turns one hit position into a handful of randomly placed decals. Awake reads the template's
 * ignored layers once and keeps their complement as the search mask. Create searches a sphere with
 * that mask and derives a point and a normal: from the closest point if one collider is found,
 * from an average over all of them if there are more. Both ways end in
 * CreateProjectorsAroundPoint, which scatters positions in the plane across the normal.
 * CreateProjector parents each decal to this object, and Reset relies on that to find them.
 */
#include "game/presentation/BloodProjectorCreator.h"

#include <array>
#include <string>

#include "platform/assets/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/DecalProjector.h"
#include "platform/scene/GameObject.h"

namespace {

// A unit vector at right angles to n (n unit length), for the rare normals where the usual
// construction below degenerates.
engine::Vector3 AnyPerpendicular(const engine::Vector3& n) {
    // Crossing n with a nearly parallel axis would give almost zero, so Right takes over once n is
    // within about 26 degrees of vertical.
    const engine::Vector3 other = std::fabs(n.y) < 0.9f ? engine::axis::Up : engine::axis::Right;
    return engine::Normalized(engine::Cross(n, other));
}

} // namespace

void BloodProjectorCreator::Awake() {
    Singleton<BloodProjectorCreator>::Awake();
    // Ignoring only layer 2 (bits 0x4) gives the mask 0xFFFFFFFB. A template that can't be read
    // gives 0, so every layer is searched.
    _layerMask = ~IgnoredLayersOfTemplate();
}

// The decal template's ignored layers, read from a copy built in a private scene that never draws.
std::uint32_t BloodProjectorCreator::IgnoredLayersOfTemplate() const {
    if (!_projectorPrefab) {
        engine::Log::Error("BloodProjectorCreator on '" + name() + "' has no decal template: no blood");
        return 0;
    }
    try {
        engine::Scene scratch;
        engine::GameObject& probe = engine::Instantiate(scratch, *_projectorPrefab);
        if (const auto* projector = probe.GetComponentInChildren<engine::DecalProjector>(true))
            return projector->IgnoreLayers();
        engine::Log::Error("Decal template '" + _projectorPrefab->Path() + "' has no DecalProjector");
    } catch (const engine::AssetError& e) {
        engine::Log::Error(std::string("Decal template could not be built: ") + e.what());
    }
    return 0;
}

// A hit at (2, 0.4, 3) with normal (0, 0, 1) searches around (2, 1, 4): one step off the surface,
// then set to the fixed height.
void BloodProjectorCreator::Create(const engine::Vector3& hitPosition, const engine::Vector3& hitNormal) {
    engine::Vector3 centre = hitPosition + hitNormal;
    centre.y = SplatHeight;
    std::array<engine::Collider*, MaxColliders> results{};
    auto& physics = scene().Service<engine::PhysicsWorld>();
    _hitCount = physics.OverlapSphereNonAlloc(centre, SearchRadius, results, _layerMask);
    // Only the first _hitCount entries were filled; the rest of the array is still null and must
    // not be walked.
    const std::span<engine::Collider* const> found(results.data(), static_cast<std::size_t>(_hitCount));
    if (_hitCount == 0) return;
    if (_hitCount > 1) {
        CreateProjectorsBetweenPoints(centre, found);
        return;
    }
    // Points from the surface towards the centre: a closest point of (2, 1, 3) and a centre of (2,
    // 1, 4) give (0, 0, 1).
    engine::Vector3 normal = engine::Normalized(centre - found[0]->ClosestPoint(centre));
    // The centre inside the surface has no direction to it: treat the surface as a floor.
    if (engine::SqrMagnitude(normal) == 0) normal = engine::axis::Up;
    // The integer Range leaves out its upper end, so this asks for 3 or 4 decals.
    CreateProjectorsAroundPoint(centre, normal, WallShift, engine::Random::Range(3, 5));
}

void BloodProjectorCreator::CreateProjectorsBetweenPoints(const engine::Vector3& centre,
                                                          std::span<engine::Collider* const> found) {
    engine::Vector3 mid, midNormal;
    CalculateMidPoint(centre, found, mid, midNormal);
    const int count = engine::Random::Range(1, 3);
    // Pulls the point back towards the surfaces by half the distance CalculateMidPoint pushed it
    // out. midNormal is an average and can be shorter than 1, which shortens the pull as well.
    const engine::Vector3 point = mid - midNormal * _distanceFromHitPoint * 0.5f;
    CreateProjectorsAroundPoint(point, midNormal, CornerShift, count);
}

// Averages, over the colliders, a point pushed out from each surface and the direction away from
// it. With centre (1, 1, 1) and walls at x = 0 and z = 0, the pushed points are (1.5, 1, 1) and
// (1, 1, 1.5), so mid is (1.25, 1, 1.25) and midNormal (0.5, 0, 0.5).
void BloodProjectorCreator::CalculateMidPoint(const engine::Vector3& centre,
                                              std::span<engine::Collider* const> found, engine::Vector3& mid,
                                              engine::Vector3& midNormal) {
    _distanceFromHitPoint = 1.5f;
    mid = midNormal = engine::Vector3(0);
    for (const engine::Collider* collider : found) {
        const engine::Vector3 p = collider->ClosestPoint(centre);
        const engine::Vector3 n = engine::Normalized(centre - p);
        mid += p + n * _distanceFromHitPoint;
        midNormal += n;
    }
    // Not zero: the caller comes here only with two or more colliders.
    const float count = static_cast<float>(found.size());
    mid /= count;
    midNormal /= count;
}

void BloodProjectorCreator::CreateProjectorsAroundPoint(const engine::Vector3& centre,
                                                        const engine::Vector3& normal, FloatRange shiftRange,
                                                        int numOfProjectors) {
    // Shuffles and weights the components to get a vector that is rarely parallel to the normal.
    // Without the weights (1, 1, 1) would map to itself and the cross product would vanish; with
    // them it becomes the direction of (1, 2, 3).
    const engine::Vector3 w = engine::Normalized(engine::Vector3(normal.z, 2 * normal.x, 3 * normal.y));
    engine::Vector3 tangent = engine::Normalized(engine::Cross(normal, w));
    if (engine::SqrMagnitude(tangent) == 0) tangent = AnyPerpendicular(engine::Normalized(normal));
    const engine::Vector3 bitangent = engine::Normalized(engine::Cross(normal, tangent));
    for (int i = 0; i < numOfProjectors; ++i) {
        const float theta = engine::Random::Range(0.0f, 2 * engine::Pi);
        // A unit vector in the surface plane: theta 0 gives the tangent, a quarter turn the
        // bitangent.
        const engine::Vector3 u = tangent * std::cos(theta) + bitangent * std::sin(theta);
        const float shift = shiftRange.RandomValueInRange();
        const engine::Vector3 position = centre + u * shift * _distanceFromHitPoint;
        // The right-hand rotation applies first, so the random roll spins the picture about its
        // own forward axis before that axis is turned into the surface. Swapping the two would
        // tilt the decal off the surface.
        const engine::Quaternion rotation =
            engine::LookRotation(-normal) *
            engine::AngleAxis(engine::Random::Range(0.0f, 360.0f), engine::axis::Forward);
        CreateProjector(position, rotation, SizeRange.RandomValueInRange());
    }
}

void BloodProjectorCreator::CreateProjector(const engine::Vector3& position,
                                            const engine::Quaternion& rotation, float size) {
    // Silent because Awake has already logged the missing template.
    if (!_projectorPrefab) return;
    try {
        engine::GameObject& decal =
            engine::Instantiate(scene(), *_projectorPrefab, position, rotation, &transform());
        if (auto* projector = decal.GetComponentInChildren<engine::DecalProjector>())
            projector->SetOrthographicSize(size);
    } catch (const engine::AssetError& e) {
        engine::Log::Error(std::string("Decal template could not be built: ") + e.what());
    }
}

void BloodProjectorCreator::Reset() {
    // Destruction waits for the end of the frame, so the child list holds still during the loop.
    for (engine::Transform* child : transform().Children())
        scene().Destroy(&child->gameObject());
}

void BloodProjectorCreator::VisitFields(engine::FieldVisitor& v) {
    v.Field("_projectorPrefab", _projectorPrefab);
    v.Field("_distanceFromHitPoint", _distanceFromHitPoint, engine::Positive);
}
