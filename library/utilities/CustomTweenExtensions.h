#pragma once
// Tween builders on top of the engine's tween engine: an integer shown as text, text typed out, a world
// move from an explicit start, an animator layer weight. Each returns the tween so callers can chain
// ease, delay or completion and keep it to kill it later. They run in the scene of their target (or,
// without one, the scene whose frame runs). Frame thread only.
//
// The text and animator forms are templates over the widget and animator types:
//   text:     GetText() or Text() returning the text; SetText(std::string)
//   animator: float GetLayerWeight(int) const; void SetLayerWeight(int, float)
// Targets that are scene objects become the tween's target, so destroying them stops the tween.
#include <functional>
#include <string>
#include <type_traits>

#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/tween/Shortcuts.h"
#include "platform/tween/Tween.h"

namespace CustomTweenExtensions {

namespace detail {
template <class T> engine::TweenManager& ManagerFor(T& target) {
    if constexpr (std::is_base_of_v<engine::Component, T>)
        return engine::TweenManager::Of(target.scene());
    else
        return engine::TweenManager::Current();
}
template <class T> std::string TextOf(const T& t) {
    if constexpr (requires { t.GetText(); })
        return std::string(t.GetText());
    else
        return std::string(t.Text());
}
template <class T> void Target(engine::Tween& tween, T& target) {
    if constexpr (std::is_base_of_v<engine::Object, T>) tween.SetTarget(&target);
}
} // namespace detail

// Integer from startValue to endValue, linear; the start is always startValue; every update calls
// callback with the current integer (none when callback is empty).
engine::Tween AnimateNumber(engine::TweenManager& tweens, int startValue, int endValue, float duration,
                            std::function<void(int)> callback);
engine::Tween AnimateNumber(int startValue, int endValue, float duration, std::function<void(int)> callback);

template <class TextWidget>
engine::Tween AnimateNumberText(TextWidget& target, int startValue, int endValue, float duration) {
    TextWidget* t = &target;
    engine::Tween tween = AnimateNumber(detail::ManagerFor(target), startValue, endValue, duration,
                                        [t](int v) { t->SetText(std::to_string(v)); });
    detail::Target(tween, target);
    return tween;
}

// Reveals endValue character by character over the widget's current text.
template <class TextWidget>
engine::Tween
AnimateText(TextWidget& target, std::string endValue, float duration, bool richTextEnabled = true,
            engine::ScrambleMode scrambleMode = engine::ScrambleMode::None, std::string scrambleChars = {}) {
    TextWidget* t = &target;
    engine::detail::TextOptions options{richTextEnabled, scrambleMode, std::move(scrambleChars)};
    engine::Tween tween = detail::ManagerFor(target).ToText(
        [t] { return detail::TextOf(*t); }, [t](const std::string& s) { t->SetText(s); }, std::move(endValue),
        duration, std::move(options));
    detail::Target(tween, target);
    return tween;
}

// World position from startValue (not the current position) to endValue; snapping rounds to whole
// units. Target: the transform.
engine::Tween AnimateMove(engine::Transform& transform, const engine::Vector3& startValue,
                          const engine::Vector3& endValue, float duration, bool snapping = false);

// Reads the layer's weight once and tweens it to targetWeight with the default ease, writing every
// value into the layer. Killing it leaves the last written weight.
template <class Animator>
engine::Tween AnimateLayerWeight(Animator& animator, int layerIndex, float targetWeight, float duration) {
    Animator* a = &animator;
    const float initial = animator.GetLayerWeight(layerIndex);
    engine::Tween tween = detail::ManagerFor(animator).To(
        [initial] { return initial; }, [a, layerIndex](float w) { a->SetLayerWeight(layerIndex, w); },
        targetWeight, duration);
    detail::Target(tween, animator);
    return tween;
}

} // namespace CustomTweenExtensions
