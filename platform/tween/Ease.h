#pragma once
// Easing equations of the tween engine. Pure functions, thread-safe.
// t is normalised time (0 = start, 1 = end); the result is the normalised progress, which may leave
// 0..1 for Back (overshoot) and Elastic. Every equation maps 0 to 0 and 1 to 1.
#include <array>

#include "platform/scene/Fields.h"

namespace engine {

enum class Ease : unsigned char {
    Unset, // "use the library-wide default" (TweenManager::DefaultEase)
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

// Overshoot of the Back equations (about 10 % past the end).
inline constexpr float DefaultOvershoot = 1.70158f;

// Normalised progress at normalised time t. `overshootOrAmplitude` is the Back overshoot or the
// Elastic amplitude (values below 1 are raised to 1 for Elastic); `period` is the Elastic period as a
// fraction of the duration (0 = the standard 0.3, or 0.45 for InOutElastic).
float Evaluate(Ease ease, float t, float overshootOrAmplitude = DefaultOvershoot, float period = 0);

// Designer names (assets and the debug overlay use these): "Linear", "InSine", ..., "InOutBounce".
template <> struct EnumNames<Ease> {
    static constexpr std::array entries{
        EnumEntry{static_cast<int>(Ease::Unset), "Unset"},
        EnumEntry{static_cast<int>(Ease::Linear), "Linear"},
        EnumEntry{static_cast<int>(Ease::InSine), "InSine"},
        EnumEntry{static_cast<int>(Ease::OutSine), "OutSine"},
        EnumEntry{static_cast<int>(Ease::InOutSine), "InOutSine"},
        EnumEntry{static_cast<int>(Ease::InQuad), "InQuad"},
        EnumEntry{static_cast<int>(Ease::OutQuad), "OutQuad"},
        EnumEntry{static_cast<int>(Ease::InOutQuad), "InOutQuad"},
        EnumEntry{static_cast<int>(Ease::InCubic), "InCubic"},
        EnumEntry{static_cast<int>(Ease::OutCubic), "OutCubic"},
        EnumEntry{static_cast<int>(Ease::InOutCubic), "InOutCubic"},
        EnumEntry{static_cast<int>(Ease::InQuart), "InQuart"},
        EnumEntry{static_cast<int>(Ease::OutQuart), "OutQuart"},
        EnumEntry{static_cast<int>(Ease::InOutQuart), "InOutQuart"},
        EnumEntry{static_cast<int>(Ease::InQuint), "InQuint"},
        EnumEntry{static_cast<int>(Ease::OutQuint), "OutQuint"},
        EnumEntry{static_cast<int>(Ease::InOutQuint), "InOutQuint"},
        EnumEntry{static_cast<int>(Ease::InExpo), "InExpo"},
        EnumEntry{static_cast<int>(Ease::OutExpo), "OutExpo"},
        EnumEntry{static_cast<int>(Ease::InOutExpo), "InOutExpo"},
        EnumEntry{static_cast<int>(Ease::InCirc), "InCirc"},
        EnumEntry{static_cast<int>(Ease::OutCirc), "OutCirc"},
        EnumEntry{static_cast<int>(Ease::InOutCirc), "InOutCirc"},
        EnumEntry{static_cast<int>(Ease::InElastic), "InElastic"},
        EnumEntry{static_cast<int>(Ease::OutElastic), "OutElastic"},
        EnumEntry{static_cast<int>(Ease::InOutElastic), "InOutElastic"},
        EnumEntry{static_cast<int>(Ease::InBack), "InBack"},
        EnumEntry{static_cast<int>(Ease::OutBack), "OutBack"},
        EnumEntry{static_cast<int>(Ease::InOutBack), "InOutBack"},
        EnumEntry{static_cast<int>(Ease::InBounce), "InBounce"},
        EnumEntry{static_cast<int>(Ease::OutBounce), "OutBounce"},
        EnumEntry{static_cast<int>(Ease::InOutBounce), "InOutBounce"},
    };
};

} // namespace engine
