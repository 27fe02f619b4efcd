/*
 * Animates the object's own scale to show or hide it. Show and Hide each cancel the running tween
 * first, so the latest call decides the final size.
 */
#include "game/flow/MessageTooltip.h"

#include "platform/scene/GameObject.h"
#include "platform/tween/Shortcuts.h"

void MessageTooltip::Awake() {
    transform().SetLocalScale(engine::Vector3(0));
}

void MessageTooltip::OnDestroy() {
    engine::TweensOf(transform()).KillTweensOf(transform());
}

void MessageTooltip::Show(std::function<void()> onComplete) {
    // Without this, a Hide still running would keep shrinking the bubble while it grows.
    engine::TweensOf(transform()).KillTweensOf(transform());
    transform().SetLocalScale(engine::Vector3(0));
    auto tween = engine::TweenScale(transform(), _scaleFactor, _scaleDuration).SetEase(engine::Ease::OutBack);
    if (onComplete) tween.OnComplete(std::move(onComplete));
}

void MessageTooltip::Hide(std::function<void()> onComplete) {
    // Shrinking starts from the current scale, even midway through Show.
    engine::TweensOf(transform()).KillTweensOf(transform());
    auto tween = engine::TweenScale(transform(), 0.0f, _scaleDuration);
    if (onComplete) tween.OnComplete(std::move(onComplete));
}

void MessageTooltip::VisitFields(engine::FieldVisitor& v) {
    v.Field("_scaleFactor", _scaleFactor, engine::NonNegative);
    v.Field("_scaleDuration", _scaleDuration, engine::NonNegative);
}
