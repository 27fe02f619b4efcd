/*
 * Maps normalised time to eased progress. Evaluate selects the equation and either computes it in
 * place or hands it to the power, elastic and bounce helpers. No state is kept between calls.
 * In-out variants run an in curve over the first half and an out curve over the second, meeting at
 * 0.5.
 */
#include "platform/tween/Ease.h"

#include <cmath>

namespace engine {

namespace {

constexpr float HalfPi = 1.57079632679489661923f;
constexpr float TwoPi = 6.28318530717958647692f;

// Four parabolas that each peak at 1 where they meet, which works because n = d * d. The second is
// centred on 1.5 / d with half-width 0.5 / d, so its edges reach 0.25 + 0.75 = 1.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) return t -= 1.5f / d, n * t * t + 0.75f;
    if (t < 2.5f / d) return t -= 2.25f / d, n * t * t + 0.9375f;
    return t -= 2.625f / d, n * t * t + 0.984375f;
}

// Elastic after the classic formulation: amplitude a (>= 1), period p as a fraction of the duration.
float InElastic(float t, float a, float p) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // Phase shift that makes the sine term equal -1 / a at the full-amplitude end, so the curve
    // lands exactly on 1. It is chosen before a is raised, because asin(1 / a) is undefined for
    // amplitudes between 0 and 1.
    const float s = a <= 1 ? p / 4 : p / TwoPi * std::asin(1 / a);
    a = std::max(a, 1.0f);
    t -= 1;
    return -(a * std::pow(2.0f, 10 * t) * std::sin((t - s) * TwoPi / p));
}
float OutElastic(float t, float a, float p) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // Here the same shift makes the curve start at exactly 0. The decay still leaves up to about a
    // thousandth of the amplitude at t = 1, hence the early return above.
    const float s = a <= 1 ? p / 4 : p / TwoPi * std::asin(1 / a);
    a = std::max(a, 1.0f);
    return a * std::pow(2.0f, -10 * t) * std::sin((t - s) * TwoPi / p) + 1;
}
float InOutElastic(float t, float a, float p) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    const float s = a <= 1 ? p / 4 : p / TwoPi * std::asin(1 / a);
    a = std::max(a, 1.0f);
    // Time becomes -1..1, with the full amplitude at the middle, where both branches give 0.5.
    t = t * 2 - 1;
    if (t < 0) return -0.5f * (a * std::pow(2.0f, 10 * t) * std::sin((t - s) * TwoPi / p));
    return a * std::pow(2.0f, -10 * t) * std::sin((t - s) * TwoPi / p) * 0.5f + 1;
}

template <int N> float Pow(float t) {
    float r = t;
    for (int i = 1; i < N; ++i)
        r *= t;
    return r;
}
template <int N> float InPow(float t) {
    return Pow<N>(t);
}
template <int N> float OutPow(float t) {
    return 1 - Pow<N>(1 - t);
}
template <int N> float InOutPow(float t) {
    // For N = 2, t = 0.25 gives 0.125 and t = 0.75 gives 0.875: the second half is the first
    // turned about the midpoint.
    return t < 0.5f ? Pow<N>(2 * t) * 0.5f : 1 - Pow<N>(2 - 2 * t) * 0.5f;
}

} // namespace

float Evaluate(Ease ease, float t, float s, float period) {
    switch (ease) {
    case Ease::Unset:
    case Ease::Linear:
        return t;
    case Ease::InSine:
        // The cosine of a rounded half pi is not exactly 0, so the end is returned explicitly.
        return t >= 1 ? 1 : 1 - std::cos(t * HalfPi);
    case Ease::OutSine:
        return std::sin(t * HalfPi);
    case Ease::InOutSine:
        return t >= 1 ? 1 : -0.5f * (std::cos(Pi * t) - 1);
    case Ease::InQuad:
        return InPow<2>(t);
    case Ease::OutQuad:
        return OutPow<2>(t);
    case Ease::InOutQuad:
        return InOutPow<2>(t);
    case Ease::InCubic:
        return InPow<3>(t);
    case Ease::OutCubic:
        return OutPow<3>(t);
    case Ease::InOutCubic:
        return InOutPow<3>(t);
    case Ease::InQuart:
        return InPow<4>(t);
    case Ease::OutQuart:
        return OutPow<4>(t);
    case Ease::InOutQuart:
        return InOutPow<4>(t);
    case Ease::InQuint:
        return InPow<5>(t);
    case Ease::OutQuint:
        return OutPow<5>(t);
    case Ease::InOutQuint:
        return InOutPow<5>(t);
    case Ease::InExpo:
        // The power alone would give 2^-10 at the start instead of 0.
        return t <= 0 ? 0 : t >= 1 ? 1 : std::pow(2.0f, 10 * (t - 1));
    case Ease::OutExpo:
        return t >= 1 ? 1 : t <= 0 ? 0 : 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
        if (t <= 0) return 0;
        if (t >= 1) return 1;
        return t < 0.5f ? 0.5f * std::pow(2.0f, 20 * t - 10) : 1 - 0.5f * std::pow(2.0f, -20 * t + 10);
    case Ease::InCirc:
        // The clamp keeps the root real when t strays slightly outside 0..1.
        return 1 - std::sqrt(std::max(0.0f, 1 - t * t));
    case Ease::OutCirc:
        return std::sqrt(std::max(0.0f, 1 - (t - 1) * (t - 1)));
    case Ease::InOutCirc:
        return t < 0.5f ? 0.5f * (1 - std::sqrt(std::max(0.0f, 1 - 4 * t * t)))
                        : 0.5f * (std::sqrt(std::max(0.0f, 1 - (2 * t - 2) * (2 * t - 2))) + 1);
    case Ease::InElastic:
        return InElastic(t, s, period > 0 ? period : 0.3f);
    case Ease::OutElastic:
        return OutElastic(t, s, period > 0 ? period : 0.3f);
    case Ease::InOutElastic:
        return InOutElastic(t, s, period > 0 ? period : 0.45f);
    case Ease::InBack:
        return t * t * ((s + 1) * t - s);
    case Ease::OutBack:
        t -= 1;
        return t * t * ((s + 1) * t + s) + 1;
    case Ease::InOutBack: {
        // Each half is scaled by 0.5, so a larger overshoot is used: the default 1.70158 becomes
        // about 2.595, which dips about 0.2 before halving and about 0.1 after it.
        const float k = s * 1.525f;
        if (t < 0.5f) {
            const float u = 2 * t;
            return 0.5f * (u * u * ((k + 1) * u - k));
        }
        const float u = 2 * t - 2;
        return 0.5f * (u * u * ((k + 1) * u + k) + 2);
    }
    case Ease::InBounce:
        return 1 - OutBounce(1 - t);
    case Ease::OutBounce:
        return OutBounce(t);
    case Ease::InOutBounce:
        return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) * 0.5f : OutBounce(2 * t - 1) * 0.5f + 0.5f;
    }
    // Reached only by values outside the enumeration, which behave as linear.
    return t;
}

} // namespace engine
