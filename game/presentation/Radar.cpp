/*
 * Places, scales and pops one indicator. The pop animates the content transform while UpdateScale
 * sets the root's, so neither overwrites the other. _isShown holds the wanted state: Hide clears
 * it at once, though the object stays active until the shrink ends. Repeated calls return early,
 * so calling Show or Hide every frame does not restart the pop.
 */
#include "game/presentation/Radar.h"

#include "platform/scene/GameObject.h"
#include "platform/tween/Shortcuts.h"
#include "platform/ui/RectTransform.h"

engine::Transform& Radar::ScreenTransform() {
    // Looked up on first use and then kept; an object without the component is placed by its own
    // transform.
    if (!_rectTransform) _rectTransform = engine::Handle(GetComponent<engine::RectTransform>());
    engine::RectTransform* rect = _rectTransform.Get();
    return rect ? rect->transform() : transform();
}

void Radar::SetPositionAndRotation(const engine::Vector3& position, const engine::Vector3& rotation) {
    ScreenTransform().SetPosition(position);
    if (engine::Transform* arrow = _rotatingPart.Get()) arrow->SetEulerAngles(rotation);
}

void Radar::KillContentTweens() {
    if (engine::Transform* content = _content.Get()) engine::TweensOf(*content).KillTweensOf(*content);
}

void Radar::Show() {
    if (_isShown) return;
    _isShown = true;
    // Stops a shrink in progress, whose completion would otherwise deactivate the indicator just
    // shown.
    KillContentTweens();
    gameObject().SetActive(true);
    if (engine::Transform* content = _content.Get()) {
        content->SetLocalScale(engine::Vector3(0));
        engine::TweenScale(*content, 1.0f, PopDuration).SetEase(engine::Ease::OutBack);
    }
}

void Radar::Hide() {
    if (!_isShown) return;
    _isShown = false;
    KillContentTweens();
    engine::Transform* content = _content.Get();
    if (!content) {
        gameObject().SetActive(false);
        return;
    }
    engine::Handle<engine::GameObject> self(&gameObject());
    engine::TweenScale(*content, 0.0f, PopDuration).SetEase(engine::Ease::InBack).OnComplete([self] {
        if (engine::GameObject* go = self.Get()) go->SetActive(false);
    });
}

void Radar::UpdateScale(float lerpFactor) {
    // A range of 0.5 to 1 at factor 0.5 gives a scale of 0.75.
    transform().SetLocalScale(engine::Vector3(_scaleRange.Lerp(lerpFactor)));
}

void Radar::ShowKilledIcon() {
    if (engine::Transform* icon = _defaultIcon.Get()) icon->gameObject().SetActive(false);
    if (engine::Transform* icon = _killedIcon.Get()) icon->gameObject().SetActive(true);
}

void Radar::OnDestroy() {
    KillContentTweens();
}

void Radar::VisitFields(engine::FieldVisitor& v) {
    v.Field("_content", _content);
    v.Field("_defaultIcon", _defaultIcon);
    v.Field("_killedIcon", _killedIcon);
    v.Field("_rotatingPart", _rotatingPart);
    v.Field("_scaleRange", _scaleRange);
}
