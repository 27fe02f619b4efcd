#pragma once
// BloodSystem: the trail of blood drops a hurt target leaves on the floor. While the health fraction
// is between 0 and 0.99 it drops a sprite each time the target has moved a distance, and also each
// time an interval has passed (so a hurt target standing still bleeds too); the lower the health, the
// shorter both, and the bigger, darker and heavier the drops. Drops live `_liveTime` seconds under a
// "Blood Container" object made on the first frame. Frame thread only.
#include <memory>
#include <vector>

#include "game/presentation/BloodImage.h"
#include "library/utilities/FloatRange.h"
#include "platform/assets/Prefab.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

class BloodSystem : public engine::Component {
public:
    static constexpr float FullHealth = 0.99f;  // at or above: no trail
    static constexpr float Jitter = 0.3f;       // of LerpFactor, around the health loss
    static constexpr float SpawnSpread = 1.2f;  // world units around the target, on x and z
    static constexpr float GrowDuration = 0.3f; // s, drop scale-in
    static constexpr FloatRange ShapeSpread{0.8f, 1.3f};

    // Health fraction 0..1 (clamped on write).
    float Health() const { return _health; }
    void SetHealth(float health);
    // The health loss 1 - health with +/-0.15 of jitter, clamped to 0..1; drawn anew at each read.
    float LerpFactor() const;

    // Back to full health with no drops: counters 0, every drop destroyed (end of the frame).
    void Reset();

    engine::Transform* BloodContainer() const { return _bloodContainer.Get(); }
    int CreatedParticleCount() const { return _createdParticleCount; }
    // Index into the drop images for a health fraction: floor(health x (count - 1)).
    static int SpriteIndex(float health, int spriteCount);

    void Start() override;
    void Update() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void InstantiateBlood();
    engine::Vector3 GetSpawnPosition() const;

    engine::Handle<engine::Transform> _target;
    engine::AssetRef<engine::Prefab> _bloodPrefab;
    float _movementThresholdMin = 0.6f;  // world units between drops at factor 0
    float _movementThresholdMax = 0.25f; // ... at factor 1
    float _defaultY = 0.02f;             // world height of the drops
    float _timeIntervalMax = 0.25f;      // s between timed drops at factor 1
    float _timeIntervalMin = 1.0f;       // ... at factor 0
    float _liveTime = 15.0f;             // s, game time
    float _health = 1.0f;
    engine::Color _colorHighHealth{0.75f, 0.05f, 0.06f, 0.9f}; // at factor 0
    engine::Color _colorLowHealth{0.45f, 0.0f, 0.02f, 1.0f};   // at factor 1
    FloatRange _scaleRange{0.25f, 0.7f};
    std::vector<engine::AssetRef<BloodImage>> _bloodSprites; // low health first
    engine::Vector3 _lastPosition{0};
    engine::Handle<engine::Transform> _bloodContainer;
    float _distanceMoved = 0;
    float _timeSinceLastSpawn = 0;
    int _createdParticleCount = 0;
};
