#pragma once
// ShakeableTransform: trauma-based shake of its object's local position and rotation (a child of the
// camera rig; it owns that child's local pose). Trauma (0..1) is added by impacts and decays at
// `recoverySpeed` per second; the shake strength is trauma ^ `traumaExponent`, jittered by 2D Perlin
// noise. CameraShakeProvider gives the scene's one shakeable transform. Frame thread only.
#include "library/services/Singleton.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

class ShakeableTransform : public engine::Component {
public:
    float frequency = 25.0f;                                   // noise speed
    engine::Vector3 maximumTranslationShake{0.5f, 0.5f, 0.5f}; // units
    engine::Vector3 maximumAngularShake{2, 2, 2};              // degrees
    float recoverySpeed = 1.5f;                                // trauma lost per second
    float traumaExponent = 2.0f;
    float seed = 0;   // random 0..1 at creation
    float trauma = 0; // 0..1

    void AddSmallTrauma() { InduceStress(_smallTrauma); }
    void AddMiddleTrauma() { InduceStress(_middleTrauma); }
    void AddBigTrauma() { InduceStress(_bigTrauma); }
    // Adds stress to the trauma, kept within 0..1.
    void InduceStress(float stress);
    // The shake strength now: trauma ^ traumaExponent.
    float Strength() const;

    void Awake() override;
    void Update() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    float _smallTrauma = 0.3f;
    float _middleTrauma = 0.6f;
    float _bigTrauma = 1.0f;
};

class CameraShakeProvider : public Singleton<CameraShakeProvider> {
public:
    ShakeableTransform* GetShakeableTransform() const { return _shakeableTransform.Get(); } // null when unset
    void VisitFields(engine::FieldVisitor& v) override {
        v.Field("_shakeableTransform", _shakeableTransform);
    }

private:
    engine::Handle<ShakeableTransform> _shakeableTransform;
};
