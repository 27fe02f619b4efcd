#pragma once
// A designer curve: keys with in/out tangents, evaluated with cubic Hermite segments (tangents in
// value per unit of time) and clamped to the first and last key outside the keys. An infinite tangent
// makes its segment a step. Pure value type; thread-safe for concurrent reads.
#include <vector>

namespace engine {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    static AnimationCurve Constant(float t0, float t1, float value);
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

    // Value at time; 0 for a curve without keys.
    float Evaluate(float time) const;
    void AddKey(const Keyframe& key); // keeps keys sorted by time
    const std::vector<Keyframe>& Keys() const { return _keys; }
    bool Empty() const { return _keys.empty(); }

private:
    std::vector<Keyframe> _keys;
};

} // namespace engine
