#pragma once
// BloodProjectorCreator: the scene's blood splatter service. Create() looks for surfaces around a
// kill and projects a few growing, lingering, shrinking decals (ProjectorController) onto them; every
// decal is a child of the creator, so Reset() (each level load) clears them all. Surfaces are the
// colliders on the layers the decal template does not ignore. Frame thread only.
#include <cstdint>
#include <span>

#include "library/services/Singleton.h"
#include "library/utilities/FloatRange.h"
#include "platform/assets/Prefab.h"
#include "platform/core/Math.h"

namespace engine {
class Collider;
}

class BloodProjectorCreator : public Singleton<BloodProjectorCreator> {
public:
    static constexpr int MaxColliders = 10;     // colliders considered around one kill
    static constexpr float SearchRadius = 1.5f; // world units around the splat centre
    static constexpr float SplatHeight = 1.0f;  // world height of the splat centre
    static constexpr FloatRange SizeRange{1.5f, 2.5f};
    static constexpr FloatRange WallShift{0.1f, 0.5f};   // one surface: offsets x _distanceFromHitPoint
    static constexpr FloatRange CornerShift{0.1f, 0.3f}; // several surfaces

    // Splatters decals on the surfaces around hitPosition + hitNormal (at height 1): 3 or 4 on a single
    // surface, 1 or 2 between several, none when nothing is near. World units.
    void Create(const engine::Vector3& hitPosition, const engine::Vector3& hitNormal);
    // Destroys every live decal (at the end of the frame).
    void Reset();

    int HitCount() const { return _hitCount; }                 // colliders found by the last Create
    std::uint32_t SurfaceLayers() const { return _layerMask; } // layers that take blood
    float DistanceFromHitPoint() const { return _distanceFromHitPoint; }

    void Awake() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void CreateProjectorsBetweenPoints(const engine::Vector3& centre,
                                       std::span<engine::Collider* const> found);
    void CalculateMidPoint(const engine::Vector3& centre, std::span<engine::Collider* const> found,
                           engine::Vector3& mid, engine::Vector3& midNormal);
    void CreateProjectorsAroundPoint(const engine::Vector3& centre, const engine::Vector3& normal,
                                     FloatRange shiftRange, int numOfProjectors);
    void CreateProjector(const engine::Vector3& position, const engine::Quaternion& rotation, float size);
    std::uint32_t IgnoredLayersOfTemplate() const;

    engine::AssetRef<engine::Prefab> _projectorPrefab;
    std::uint32_t _layerMask = 0xFFFFFFFFu;
    float _distanceFromHitPoint = 1.5f;
    int _hitCount = 0;
};
