/*
 * Keeps the state of graphics, buttons, toggles and sliders and turns pointer calls into value
 * changes and events. Presses, drags and clicks enter through Selectable's virtual methods and end
 * in the same setters that code calls. A notifying setter stores the value, then updates the
 * linked graphic or rectangles, then raises its event, so listeners see finished state.
 * VisitFields hands fields straight to the visitor, bypassing the setters, so limits are restored
 * there; Start later applies the values to the visuals.
 */
#include "platform/ui/Widgets.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"

namespace engine {

namespace {
// Adds the missing component on demand, so Rect() can return a reference even before Awake has
// run.
RectTransform& EnsureRect(GameObject& go) {
    if (auto* r = go.GetComponent<RectTransform>()) return *r;
    return go.AddComponent<RectTransform>();
}
} // namespace

// ---- Graphic ----

void Graphic::Awake() {
    EnsureRect(gameObject());
}
RectTransform& Graphic::Rect() const {
    return EnsureRect(gameObject());
}

// Disabled groups are skipped, not counted as zero: a colour alpha of 0.5 under enabled groups of
// 0.5 and 0.8 gives 0.2.
float Graphic::EffectiveAlpha() const {
    float a = _color.a;
    for (CanvasGroup* g : gameObject().GetComponentsInParent<CanvasGroup>())
        if (g->Enabled()) a *= g->Alpha();
    return a;
}

void Graphic::VisitFields(FieldVisitor& v) {
    v.Field("_color", _color);
    v.Field("_raycastTarget", _raycastTarget);
}

void Image::VisitFields(FieldVisitor& v) {
    Graphic::VisitFields(v);
    v.Field("_shape", _shape);
    v.Field("_type", _type);
    v.Field("_fillMethod", _fillMethod);
    v.Field("_fillOrigin", _fillOrigin);
    v.Field("_fillClockwise", _fillClockwise);
    v.Field("_fillAmount", _fillAmount);
    v.Field("_rounding", _rounding);
    _fillAmount = Clamp01(_fillAmount);
}

void Text::VisitFields(FieldVisitor& v) {
    Graphic::VisitFields(v);
    v.Field("_text", _text);
    v.Field("_fontSize", _fontSize);
    v.Field("_alignment", _alignment);
    v.Field("_outlineColor", _outline);
    // Passing the field through its own setter reapplies the minimum size of 1.
    SetFontSize(_fontSize);
}

// ---- Selectable ----

void Selectable::Awake() {
    EnsureRect(gameObject());
}
RectTransform& Selectable::Rect() const {
    return EnsureRect(gameObject());
}

bool Selectable::IsInteractable() const {
    if (!_interactable || !IsActiveAndEnabled()) return false;
    for (CanvasGroup* g : gameObject().GetComponentsInParent<CanvasGroup>())
        if (g->Enabled() && !g->Interactable()) return false;
    return true;
}

void Selectable::OnPointerDown(Vector2) {
    _pressed = true;
}

void Selectable::VisitFields(FieldVisitor& v) {
    v.Field("_interactable", _interactable);
}

void Button::Press() {
    if (IsInteractable()) OnClick.Raise();
}

// ---- Toggle ----

void Toggle::SetIsOn(bool on) {
    // Stopping on an equal value also ends the recursion when a listener sets the same state
    // again.
    if (on == _isOn) return;
    _isOn = on;
    UpdateGraphic();
    OnValueChanged.Raise(_isOn);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    _isOn = on;
    UpdateGraphic();
}

void Toggle::OnPointerClick() {
    if (IsInteractable()) SetIsOn(!_isOn);
}

void Toggle::UpdateGraphic() {
    if (Graphic* g = _graphic.Get()) g->SetEnabled(_isOn);
}

void Toggle::VisitFields(FieldVisitor& v) {
    Selectable::VisitFields(v);
    v.Field("_isOn", _isOn);
    v.Field("_graphic", _graphic);
}

// ---- Slider ----

void Slider::SetRange(float min, float max) {
    _minValue = min;
    _maxValue = std::max(min, max);
    // Clamps the current value to the new limits, raising the event only if it moves: 8 under a
    // new range of 0..5 becomes 5.
    SetValue(_value);
}

float Slider::NormalizedValue() const {
    // An empty range yields 0 instead of dividing by zero.
    return _maxValue > _minValue ? (_value - _minValue) / (_maxValue - _minValue) : 0.0f;
}

void Slider::SetValue(float value) {
    const float v = Clamped(value);
    if (v == _value) return;
    _value = v;
    UpdateVisuals();
    OnValueChanged.Raise(_value);
}

void Slider::SetValueWithoutNotify(float value) {
    _value = Clamped(value);
    UpdateVisuals();
}

// Writes the normalized value as anchor fractions. At 0.25, a RightToLeft fill spans 0.75 to 1 and
// the handle sits at 0.75, the fill's moving edge.
void Slider::UpdateVisuals() {
    const float n = NormalizedValue();
    if (RectTransform* fill = _fillRect.Get()) {
        switch (_direction) {
        case SliderDirection::LeftToRight:
            fill->SetAnchors({0, 0}, {n, 1});
            break;
        case SliderDirection::RightToLeft:
            fill->SetAnchors({1 - n, 0}, {1, 1});
            break;
        case SliderDirection::BottomToTop:
            fill->SetAnchors({0, 0}, {1, n});
            break;
        case SliderDirection::TopToBottom:
            fill->SetAnchors({0, 1 - n}, {1, 1});
            break;
        }
    }
    if (RectTransform* handle = _handleRect.Get()) {
        const bool horizontal =
            _direction == SliderDirection::LeftToRight || _direction == SliderDirection::RightToLeft;
        const bool reversed =
            _direction == SliderDirection::RightToLeft || _direction == SliderDirection::TopToBottom;
        const float t = reversed ? 1 - n : n;
        if (horizontal)
            handle->SetAnchors({t, 0}, {t, 1});
        else
            handle->SetAnchors({0, t}, {1, t});
    }
}

// Projects the pointer onto the rectangle's edge along the slide axis, so a rotated slider works
// too. With the edge running from x 100 to 300, a press at x 150 gives t = 0.25; RightToLeft flips
// it to 0.75, or 7.5 in a range of 0..10.
void Slider::SetFromPointer(Vector2 p) {
    Vector3 c[4];
    Rect().GetWorldCorners(c);
    const bool horizontal =
        _direction == SliderDirection::LeftToRight || _direction == SliderDirection::RightToLeft;
    const Vector2 origin(c[0]), axis = horizontal ? Vector2(c[3]) - origin : Vector2(c[1]) - origin;
    const float len2 = glm::dot(axis, axis);
    // A collapsed edge has no direction to project on, so the value stays as it was.
    if (len2 <= 1e-6f) return;
    float t = Clamp01(glm::dot(p - origin, axis) / len2);
    if (_direction == SliderDirection::RightToLeft || _direction == SliderDirection::TopToBottom) t = 1 - t;
    SetValue(_minValue + (_maxValue - _minValue) * t);
}

void Slider::OnPointerDown(Vector2 p) {
    // Marks the press first, so listeners called by the jump to the pointer already see
    // IsPressed().
    Selectable::OnPointerDown(p);
    SetFromPointer(p);
}

void Slider::OnDrag(Vector2 p) {
    // Checked on each drag, so a slider made non-interactable mid-drag stops following the
    // pointer.
    if (IsPressed() && IsInteractable()) SetFromPointer(p);
}

void Slider::VisitFields(FieldVisitor& v) {
    Selectable::VisitFields(v);
    v.Field("_value", _value);
    v.Field("_minValue", _minValue);
    v.Field("_maxValue", _maxValue);
    v.Field("_direction", _direction);
    v.Field("_fillRect", _fillRect);
    v.Field("_handleRect", _handleRect);
    // The maximum must be fixed before clamping, because std::clamp is undefined when the lower
    // limit exceeds the upper.
    _maxValue = std::max(_minValue, _maxValue);
    _value = Clamped(_value);
}

} // namespace engine
