#pragma once
// Shortcut builders for rigid bodies, renderers and materials, UI widgets and animator layers
// (target platform::tween_targets; the transform ones are in Shortcuts.h). Each sets its target
// (the body, renderer, widget or animator), so the tween stops when the target is destroyed and
// TweenManager::KillTweensOf(target) stops it. Frame thread only. Durations in seconds (a speed with
// SetSpeedBased()).
#include <string>

#include "platform/core/Math.h"
#include "platform/tween/Shortcuts.h"
#include "platform/tween/Tween.h"

namespace engine {

class Rigidbody;
class Renderer;
class SpriteRenderer;
class Graphic;
class Image;
class Slider;
class Text;
class RectTransform;
class Animator;

// ---- rigid body: moves through the body (MovePosition), so physics sees the motion ----
Tween TweenMove(Rigidbody& body, const Vector3& worldEnd, float duration);

// ---- renderer materials (the renderer's own material copy) ----
Tween TweenColor(Renderer& renderer, const Color& end, float duration); // main colour "_Color"
Tween TweenColor(Renderer& renderer, std::string property, const Color& end, float duration);
Tween TweenFade(Renderer& renderer, float alpha, float duration); // alpha of the main colour
Tween TweenFloat(Renderer& renderer, std::string property, float end, float duration);
// Sprites carry their own colour.
Tween TweenColor(SpriteRenderer& sprite, const Color& end, float duration);
Tween TweenFade(SpriteRenderer& sprite, float alpha, float duration);

// ---- user interface ----
Tween TweenColor(Graphic& graphic, const Color& end, float duration);
Tween TweenFade(Graphic& graphic, float alpha, float duration); // images, texts
Tween TweenFillAmount(Image& image, float end, float duration);
// Sets the slider's value on every update (raising its OnValueChanged like a drag would).
Tween TweenValue(Slider& slider, float end, float duration);
// Reveals `end` over the current text (speed-based: characters per second).
Tween TweenText(Text& text, std::string end, float duration, bool richText = true,
                ScrambleMode scramble = ScrambleMode::None, std::string scrambleChars = {});
Tween TweenAnchorPos(RectTransform& rect, const Vector2& end, float duration);
Tween TweenAnchorPosX(RectTransform& rect, float end, float duration);
Tween TweenAnchorPosY(RectTransform& rect, float end, float duration);

// ---- animator ----
Tween TweenLayerWeight(Animator& animator, int layerIndex, float end, float duration);

} // namespace engine
