#pragma once
// ScreenWrongActionFeedback: the red frame over the whole screen that flashes when the player is hurt.
// Its opacity fades to intensity x the maximum alpha and, when asked, back to 0. Frame thread only.
#include "library/services/Singleton.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Widgets.h"

class ScreenWrongActionFeedback : public Singleton<ScreenWrongActionFeedback> {
public:
    // a is kept within 0..1.
    void SetBorderMaxAlpha(float a);
    float BorderMaxAlpha() const { return _borderMaxAlpha; }
    // Fades in to clamp(intensity, 0, 1) x the maximum alpha over the show duration; then, when
    // hideAfter >= 0, waits hideAfter seconds and fades out over the hide duration. A negative
    // hideAfter leaves the border shown.
    void Show(float intensity, float hideAfter);
    void Show() { Show(1, -1); }
    void Show(float intensity) { Show(intensity, -1); }
    void ShowAndHide() { Show(1, 0); }
    void Hide();

    // The border's current opacity (0 without a border).
    float BorderAlpha() const;

    void Start() override;
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    void OnDestroySpecific() override { _fadeSequence.Kill(); }

private:
    engine::Tween FadeTo(float alpha, float duration);

    engine::Handle<engine::Image> _border;
    float _borderMaxAlpha = 1;
    float _showDuration = 0.1f;
    float _hideDuration = 0.3f;
    engine::Tween _fadeSequence;
};
