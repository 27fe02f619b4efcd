#pragma once
// FloatRange: a closed float interval, the form of every designer-set from-to value. Value type;
// thread-safe except RandomValueInRange (engine random: frame thread only).
#include <algorithm>

#include "platform/core/Random.h"
#include "platform/scene/Fields.h"

struct FloatRange {
    float min = 0;
    float max = 0;

    constexpr FloatRange() = default;
    constexpr explicit FloatRange(float value) : min(value), max(value) {}
    // max is raised to min when given less.
    constexpr FloatRange(float min_, float max_) : min(min_), max(max_ >= min_ ? max_ : min_) {}

    constexpr float Min() const { return min; }
    constexpr float Max() const { return max; }
    constexpr float Avg() const { return (min + max) * 0.5f; }
    // Uniform in [min, max], both ends included (engine random).
    float RandomValueInRange() const { return engine::Random::Range(min, max); }

    constexpr float Lerp(float t) const { return min + std::clamp(t, 0.0f, 1.0f) * (max - min); }
    // 0 for an empty range (min == max).
    constexpr float InverseLerp(float value) const {
        return min == max ? 0.0f : std::clamp((value - min) / (max - min), 0.0f, 1.0f);
    }
    constexpr bool IsInRange(float value) const { return min <= value && value <= max; }
    constexpr float Clamp(float value) const { return value < min ? min : value > max ? max : value; }

    bool operator==(const FloatRange&) const = default;
    // Designer fields, as entered (no invariant applied).
    void VisitFields(engine::FieldVisitor& v) {
        v.Field("min", min);
        v.Field("max", max);
    }
};

// Editor hint only: draw a FloatRange as a two-handled slider between Min and Max. No run-time effect.
struct FloatRangeSliderAttribute {
    float Min = 0;
    float Max = 1;
};
