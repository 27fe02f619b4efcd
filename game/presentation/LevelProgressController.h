#pragma once
// LevelProgressController: the level progress slider (0..1). The animated form reuses one kept
// tween. Frame thread only.
#include "game/presentation/IProgressBar.h"
#include "platform/scene/Component.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Widgets.h"

class LevelProgressController : public engine::Component, public IProgressBar {
public:
    static constexpr float SlideDuration = 0.5f; // seconds of the animated form

    // Kept animation stopped and dropped, slider at 0.
    void Reset() override;
    float GetProgress() const override;
    // Without animation the slider jumps; with it, it slides from its current value over 0.5 s.
    void SetProgress(float progress, bool isWithAnimation) override;

    void OnDestroy() override { _slideTween.Kill(); }
    void VisitFields(engine::FieldVisitor& v) override { v.Field("_levelSlider", _levelSlider); }

private:
    engine::Handle<engine::Slider> _levelSlider;
    engine::Tween _slideTween;
};
