/*
 * Turns a decaying trauma value into a noisy local pose. InduceStress raises trauma, and each
 * Update reads the strength, writes position and rotation from noise, and then lowers trauma. The
 * local pose is overwritten every frame, so offsets set elsewhere on this transform do not last.
 */
#include "game/presentation/ShakeableTransform.h"

#include <cmath>

#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

void ShakeableTransform::Awake() {
    seed = engine::Random::Value();
}

void ShakeableTransform::InduceStress(float stress) {
    // Impacts add up but saturate: 0.6 + 0.6 gives 1, not 1.2.
    trauma = engine::Clamp01(trauma + stress);
}

float ShakeableTransform::Strength() const {
    // With the default exponent 2, small impacts shake far less than big ones: trauma 0.3 gives
    // 0.09, 0.6 gives 0.36 and 1 gives 1.
    return std::pow(trauma, traumaExponent);
}

void ShakeableTransform::Update() {
    const float s = Strength();
    const float t = engine::Time::Now();
    engine::Vector3 position, angles;
    for (int i = 0; i < 3; ++i) {
        const float fi = static_cast<float>(i);
        const float n = engine::PerlinNoise(seed + fi, (t + 10.0f * (fi + 1)) * frequency);
        // The amplitude sits inside the bracket here, unlike the rotation's.
        position[i] = s * (2.0f * maximumTranslationShake[i] * n - 1.0f);
        // Rows offset by 3 + i keep the angles apart from the position noise. A sample of 0.5
        // means no turn, and 1 means the full maximum angle times the strength.
        const float m = engine::PerlinNoise(seed + 3.0f + fi, t * frequency);
        angles[i] = s * maximumAngularShake[i] * (2.0f * m - 1.0f);
    }
    transform().SetLocalPosition(position);
    transform().SetLocalRotation(engine::Euler(angles));
    // Decay comes last, so fresh stress is shown at full strength for one frame. At 1.5 per
    // second, full trauma is gone after about 0.67 s.
    trauma = engine::Clamp01(trauma - recoverySpeed * engine::Time::DeltaTime());
}

void ShakeableTransform::VisitFields(engine::FieldVisitor& v) {
    v.Field("frequency", frequency, engine::NonNegative);
    v.Field("maximumTranslationShake", maximumTranslationShake, engine::NonNegative);
    v.Field("maximumAngularShake", maximumAngularShake, engine::NonNegative);
    v.Field("recoverySpeed", recoverySpeed, engine::NonNegative);
    v.Field("traumaExponent", traumaExponent, engine::NonNegative);
    v.Field("_smallTrauma", _smallTrauma, engine::Between(0, 1));
    v.Field("_middleTrauma", _middleTrauma, engine::Between(0, 1));
    v.Field("_bigTrauma", _bigTrauma, engine::Between(0, 1));
    v.Field("trauma", trauma, engine::Between(0, 1));
}
