#pragma once
// InGameLinearAbstractProgressBar: a two-layer bar. On a loss the front layer jumps and the back layer
// trails after a delay, leaving a band that shows the loss; on a gain the back layer jumps and the
// front catches up. Animations run at a constant fill speed (value units per second). One-layer mode
// uses only the front slider. Frame thread only.
#include "game/presentation/AbstractProgressBar.h"
#include "platform/ui/Widgets.h"

namespace TazuLabs {

class InGameLinearAbstractProgressBar : public AbstractProgressBar {
public:
    void SetValue(float value) override;
    void SetValueImmediately(float value) override;
    float GetValue() const override { return _currentValue; }
    engine::Tween Show() override;
    engine::Tween Hide(bool withoutAnimation) override;
    void Reset() override { SetValueImmediately(0); }

    void Awake() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    // Animates a slider to `value` after `delay`, replacing its running animation.
    void Animate(engine::Handle<engine::Slider> slider, engine::Tween& running, float value, float delay);
    void Jump(engine::Slider* slider, engine::Tween& running, float value);

    engine::Handle<engine::Slider> _backSlider;
    engine::Handle<engine::Slider> _frontSlider;
    float _fillSpeed = 1;
    float _backSliderDelay = 0.4f;
    float _showDuration = 0.3f;
    bool _useOneLayer = false;
    bool _hideAtStart = false;
    float _currentValue = 0;
    engine::Tween _backTween, _frontTween;
};

} // namespace TazuLabs
