#pragma once
// InGameRadialAbstractProgressBar: a ring gauge drawn by a sprite whose material hides an arc of
// "_Arc2" degrees: "_Arc2" = (1 - value) x 360. Shown by rising and scaling up, hidden by the reverse.
// Frame thread only.
#include <memory>

#include "game/presentation/AbstractProgressBar.h"
#include "platform/render/Renderer.h"

namespace TazuLabs {

class InGameRadialAbstractProgressBar : public AbstractProgressBar {
public:
    static constexpr const char* ArcProperty = "_Arc2";

    void SetValue(float value) override;
    void SetValueImmediately(float value) override;
    float GetValue() const override { return _currentValue; }
    engine::Tween Show() override;
    engine::Tween Hide(bool withoutAnimation) override;
    void Reset() override { SetValueImmediately(0); }

    // The arc's missing angle now, degrees (0 without a sprite).
    float Arc() const;

    void Awake() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Vector3 RaisedLocalPosition() const;
    void KillTransformTweens();

    engine::Handle<engine::SpriteRenderer> _progressBar;
    float _fillSpeed = 360;
    float _moveUpAmount = 1;
    float _scaleUpFactor = 1;
    float _showDuration = 0.15f;
    bool _hideAtStart = false;
    float _currentValue = 0;
    engine::Material* _progressBarMaterial = nullptr; // the sprite's own material, lives with it
    engine::Vector3 _initialLocalPosition{0};
    engine::Tween _arcTween;
};

} // namespace TazuLabs
