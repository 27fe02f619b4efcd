/*
 * Fades one border image in and out through tweens on its alpha. Show and Hide both build on
 * FadeTo and keep the running fade in _fadeSequence, which each of them kills before starting
 * another, so two fades never write the same alpha at once.
 */
#include "game/presentation/ScreenWrongActionFeedback.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/GameObject.h"
#include "platform/tween/Shortcuts.h"

namespace {
constexpr float Tolerance = 1e-5f; // hideAfter within this of 0 counts as 0
}

void ScreenWrongActionFeedback::Start() {
    // The border starts fully transparent, whatever alpha it was set up with.
    if (engine::Image* border = _border.Get()) border->SetAlpha(0);
}

// Takes effect from the next Show, because a running fade already has its target alpha.
void ScreenWrongActionFeedback::SetBorderMaxAlpha(float a) {
    _borderMaxAlpha = std::clamp(a, 0.0f, 1.0f);
}

float ScreenWrongActionFeedback::BorderAlpha() const {
    const engine::Image* border = _border.Get();
    return border ? border->Alpha() : 0.0f;
}

// The lambdas hold their own handle to the border, so they do nothing harmful once the image is
// gone: the getter gives 0 and the setter skips.
engine::Tween ScreenWrongActionFeedback::FadeTo(float alpha, float duration) {
    engine::Handle<engine::Image> border = _border;
    return engine::TweensOf(transform())
        .To([border] { return border ? border->Alpha() : 0.0f; },
            [border](float a) {
                if (border) border->SetAlpha(a);
            },
            alpha, duration)
        .SetTarget(border.Get());
}

void ScreenWrongActionFeedback::Show(float intensity, float hideAfter) {
    _fadeSequence.Kill();
    if (!_border) return;
    engine::Sequence sequence = engine::TweensOf(transform()).CreateSequence();
    sequence.Append(FadeTo(std::clamp(intensity, 0.0f, 1.0f) * _borderMaxAlpha, _showDuration));
    // With the default durations, Show(0.5, 0) rises to half the maximum alpha in 0.1 s and falls
    // to 0 in the next 0.3 s. A rounding leftover such as -0.000001 still counts as 0 and is
    // raised to 0 for the interval, while -1 adds no fade-out.
    if (hideAfter > 0 || std::fabs(hideAfter) <= Tolerance) {
        sequence.AppendInterval(std::max(hideAfter, 0.0f));
        sequence.Append(FadeTo(0, _hideDuration));
    }
    _fadeSequence = engine::Tween(sequence.SetTarget(_border.Get()));
}

void ScreenWrongActionFeedback::Hide() {
    _fadeSequence.Kill();
    if (!_border) return;
    _fadeSequence = FadeTo(0, _hideDuration);
}

void ScreenWrongActionFeedback::VisitFields(engine::FieldVisitor& v) {
    v.Field("_border", _border);
    v.Field("_borderMaxAlpha", _borderMaxAlpha, engine::Between(0, 1));
    v.Field("_showDuration", _showDuration, engine::NonNegative);
    v.Field("_hideDuration", _hideDuration, engine::NonNegative);
}
