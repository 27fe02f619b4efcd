/*
 * Sets a slider directly or slides it with one tween that is kept between calls. The first
 * animated call creates the tween, later ones reuse it while it is active, and Reset drops it.
 */
#include "game/presentation/LevelProgressController.h"

#include "platform/scene/GameObject.h"
#include "platform/tween/Shortcuts.h"

void LevelProgressController::Reset() {
    _slideTween.Kill();
    _slideTween = {};
    if (engine::Slider* slider = _levelSlider.Get()) slider->SetValue(0);
}

float LevelProgressController::GetProgress() const {
    const engine::Slider* slider = _levelSlider.Get();
    return slider ? slider->Value() : 0.0f;
}

void LevelProgressController::SetProgress(float progress, bool isWithAnimation) {
    engine::Slider* slider = _levelSlider.Get();
    if (!slider) return;
    if (!isWithAnimation) {
        slider->SetValue(progress);
        return;
    }
    if (_slideTween.IsActive()) {
        // Starting from the slider's present value avoids a jump when a call arrives in mid-slide;
        // the full duration applies again whatever the distance.
        _slideTween.ChangeValues(slider->Value(), progress, SlideDuration);
        _slideTween.Restart();
        return;
    }
    engine::Handle<engine::Slider> target(slider);
    // Auto-kill is off so that the finished tween stays active, which the reuse above depends on.
    _slideTween = engine::TweensOf(transform())
                      .To([target] { return target ? target->Value() : 0.0f; },
                          [target](float v) {
                              if (target) target->SetValue(v);
                          },
                          progress, SlideDuration)
                      .SetTarget(slider)
                      .SetAutoKill(false);
}
