/*
 * Moves two sliders to one clamped value, one at once and the other by tween, so the gap between
 * them shows the change. _currentValue is stored immediately, so GetValue can run ahead of what
 * the sliders display. Each slider has its own tween, killed before a new jump or animation, while
 * showing and hiding use scale tweens on the transform.
 */
#include "game/presentation/InGameLinearAbstractProgressBar.h"

#include <algorithm>

#include "platform/scene/GameObject.h"
#include "platform/tween/Shortcuts.h"

namespace TazuLabs {

void InGameLinearAbstractProgressBar::Awake() {
    if (_hideAtStart) Hide(true);
    if (engine::Slider* back = _backSlider.Get()) back->gameObject().SetActive(!_useOneLayer);
    SetValueImmediately(_currentValue);
}

void InGameLinearAbstractProgressBar::OnDestroy() {
    _backTween.Kill();
    _frontTween.Kill();
    // The scale tweens are not kept in a member, so they are stopped through the transform they
    // act on.
    engine::TweensOf(transform()).KillTweensOf(transform());
}

void InGameLinearAbstractProgressBar::Jump(engine::Slider* slider, engine::Tween& running, float value) {
    running.Kill();
    if (slider) slider->SetValue(value);
}

void InGameLinearAbstractProgressBar::Animate(engine::Handle<engine::Slider> slider, engine::Tween& running,
                                              float value, float delay) {
    running.Kill();
    if (!slider) return;
    // The slider is looked up through its handle at each step, as it may go away while the tween
    // runs. The speed is a rate: from 0.2 to 0.7 at speed 1 takes 0.5 s once the delay is over.
    running = engine::TweensOf(transform())
                  .To([slider] { return slider ? slider->Value() : 0.0f; },
                      [slider](float v) {
                          if (slider) slider->SetValue(v);
                      },
                      value, _fillSpeed)
                  .SetSpeedBased()
                  .SetEase(engine::Ease::Linear)
                  .SetDelay(delay)
                  .SetTarget(slider.Get());
}

void InGameLinearAbstractProgressBar::SetValue(float value) {
    const float v = std::clamp(value, 0.0f, 1.0f);
    if (_useOneLayer) {
        Animate(_frontSlider, _frontTween, v, 0);
    } else if (v > _currentValue) {
        Jump(_backSlider.Get(), _backTween, v);
        Animate(_frontSlider, _frontTween, v, _backSliderDelay);
    } else {
        // An equal value also lands here, so setting the same value again during a gain ends the
        // front's catch-up at once.
        Jump(_frontSlider.Get(), _frontTween, v);
        Animate(_backSlider, _backTween, v, _backSliderDelay);
    }
    _currentValue = v;
}

void InGameLinearAbstractProgressBar::SetValueImmediately(float value) {
    _currentValue = std::clamp(value, 0.0f, 1.0f);
    Jump(_backSlider.Get(), _backTween, _currentValue);
    Jump(_frontSlider.Get(), _frontTween, _currentValue);
}

engine::Tween InGameLinearAbstractProgressBar::Show() {
    gameObject().SetActive(true);
    // Stops a hide still shrinking, whose completion would otherwise switch the object off again.
    engine::TweensOf(transform()).KillTweensOf(transform());
    return engine::TweenScale(transform(), 1.0f, _showDuration).SetEase(engine::Ease::OutBack);
}

engine::Tween InGameLinearAbstractProgressBar::Hide(bool withoutAnimation) {
    engine::TweensOf(transform()).KillTweensOf(transform());
    if (withoutAnimation) {
        gameObject().SetActive(false);
        // Leaves the scale where an animated hide ends, so the next Show grows from nothing.
        transform().SetLocalScale(engine::Vector3(0));
        return {};
    }
    const engine::Handle<engine::GameObject> go(&gameObject());
    return engine::TweenScale(transform(), 0.0f, _showDuration).OnComplete([go] {
        if (engine::GameObject* bar = go.Get()) bar->SetActive(false);
    });
}

void InGameLinearAbstractProgressBar::VisitFields(engine::FieldVisitor& v) {
    v.Field("_backSlider", _backSlider);
    v.Field("_frontSlider", _frontSlider);
    v.Field("_fillSpeed", _fillSpeed, engine::NonNegative);
    v.Field("_backSliderDelay", _backSliderDelay, engine::NonNegative);
    v.Field("_showDuration", _showDuration, engine::NonNegative);
    v.Field("_useOneLayer", _useOneLayer);
    v.Field("_hideAtStart", _hideAtStart);
    v.Field("_currentValue", _currentValue);
}

} // namespace TazuLabs
