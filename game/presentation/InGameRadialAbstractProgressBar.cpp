/*
 * Drives a ring gauge by writing an angle into the sprite's material, and shows or hides the
 * object by moving and scaling it together. Awake has to run first, since it records the resting
 * position that both moves use and the material that holds the arc; while that pointer is null,
 * arc writes are skipped. The arc has its own tween, apart from those on the transform, so the
 * ring can fill while the bar rises.
 */
#include "game/presentation/InGameRadialAbstractProgressBar.h"

#include <algorithm>

#include "platform/scene/GameObject.h"
#include "platform/tween/Shortcuts.h"

namespace TazuLabs {

void InGameRadialAbstractProgressBar::Awake() {
    // Read before Show or Hide below can touch the transform, otherwise a raised position could be
    // taken for the resting one.
    _initialLocalPosition = transform().LocalPosition();
    if (engine::SpriteRenderer* sprite = _progressBar.Get()) _progressBarMaterial = &sprite->GetMaterial();
    SetValueImmediately(_currentValue);
    if (_hideAtStart)
        Hide(true);
    else
        Show();
}

void InGameRadialAbstractProgressBar::OnDestroy() {
    _arcTween.Kill();
    KillTransformTweens();
}

float InGameRadialAbstractProgressBar::Arc() const {
    // The sprite's handle is tested along with the material because the raw pointer does not
    // become null when the sprite goes.
    return _progressBar && _progressBarMaterial ? _progressBarMaterial->GetFloat(ArcProperty) : 0.0f;
}

void InGameRadialAbstractProgressBar::SetValue(float value) {
    _arcTween.Kill();
    _currentValue = std::clamp(value, 0.0f, 1.0f);
    engine::SpriteRenderer* sprite = _progressBar.Get();
    // The value is already stored at this point, so GetValue is right even when there is nothing
    // to draw on.
    if (!sprite || !_progressBarMaterial) return;
    engine::Material* material = _progressBarMaterial;
    // A value of 0.75 aims for an arc of 90 degrees; coming from a full ring, at 0 degrees, the
    // default 360 degrees per second gets there in 0.25 s.
    _arcTween = engine::TweensOf(transform())
                    .To([material] { return material->GetFloat(ArcProperty); },
                        [material](float arc) { material->SetFloat(ArcProperty, arc); },
                        (1.0f - _currentValue) * 360.0f, _fillSpeed)
                    .SetSpeedBased()
                    .SetEase(engine::Ease::Linear)
                    .SetTarget(sprite);
}

void InGameRadialAbstractProgressBar::SetValueImmediately(float value) {
    _arcTween.Kill();
    _currentValue = std::clamp(value, 0.0f, 1.0f);
    if (_progressBar && _progressBarMaterial)
        _progressBarMaterial->SetFloat(ArcProperty, (1.0f - _currentValue) * 360.0f);
}

void InGameRadialAbstractProgressBar::KillTransformTweens() {
    engine::TweensOf(transform()).KillTweensOf(transform());
}

engine::Vector3 InGameRadialAbstractProgressBar::RaisedLocalPosition() const {
    // "Up" is the world's up, whatever the parent's rotation.
    const engine::Transform* parent = transform().Parent();
    // The tween moves the local position, so the world's up has to be expressed in the parent's
    // space before it is added.
    const engine::Vector3 up = parent ? parent->InverseTransformVector(engine::axis::Up) : engine::axis::Up;
    return _initialLocalPosition + up * _moveUpAmount;
}

engine::Tween InGameRadialAbstractProgressBar::Show() {
    gameObject().SetActive(true);
    KillTransformTweens();
    auto& tweens = engine::TweensOf(transform());
    // The move and the scale are joined to run side by side, and the sequence is targeted at the
    // transform so that KillTransformTweens can stop the pair.
    engine::Sequence both = tweens.CreateSequence();
    both.Append(engine::TweenMoveLocal(transform(), RaisedLocalPosition(), _showDuration)
                    .SetEase(engine::Ease::OutBack))
        .Join(engine::TweenScale(transform(), _scaleUpFactor, _showDuration).SetEase(engine::Ease::OutBack))
        .SetTarget(&transform());
    return engine::Tween(both);
}

engine::Tween InGameRadialAbstractProgressBar::Hide(bool withoutAnimation) {
    KillTransformTweens();
    if (withoutAnimation) {
        gameObject().SetActive(false);
        transform().SetLocalScale(engine::Vector3(0));
        // No tween runs on this path, so position and scale are set by hand to the values an
        // animated hide would end on.
        transform().SetLocalPosition(_initialLocalPosition);
        return {};
    }
    auto& tweens = engine::TweensOf(transform());
    engine::Sequence both = tweens.CreateSequence();
    const engine::Handle<engine::GameObject> go(&gameObject());
    both.Append(engine::TweenMoveLocal(transform(), _initialLocalPosition, _showDuration)
                    .SetEase(engine::Ease::InBack))
        .Join(engine::TweenScale(transform(), 0.0f, _showDuration).SetEase(engine::Ease::InBack))
        .SetTarget(&transform())
        .OnComplete([go] {
            if (engine::GameObject* bar = go.Get()) bar->SetActive(false);
        });
    return engine::Tween(both);
}

void InGameRadialAbstractProgressBar::VisitFields(engine::FieldVisitor& v) {
    v.Field("_progressBar", _progressBar);
    v.Field("_fillSpeed", _fillSpeed, engine::NonNegative);
    v.Field("_moveUpAmount", _moveUpAmount);
    v.Field("_scaleUpFactor", _scaleUpFactor, engine::NonNegative);
    v.Field("_showDuration", _showDuration, engine::NonNegative);
    v.Field("_hideAtStart", _hideAtStart);
    v.Field("_currentValue", _currentValue);
}

} // namespace TazuLabs
