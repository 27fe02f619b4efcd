/*
 * Turns the pointer into a stick direction and a handle offset. Update passes the frame's press,
 * hold and release to the OnPointer methods and OnDrag, which store the raw input; Direction snaps
 * it only when read.
 */
#include "platform/input/Joystick.h"

#include "platform/core/Screen.h"
#include "platform/input/Input.h"

namespace engine {

Vector2 Joystick::Direction() const {
    const Vector2 v = _input;
    return {Snap(v.x, true), Snap(v.y, false)};
}

float Joystick::Snap(float value, bool horizontal) const {
    if (value == 0.0f || !(horizontal ? _snapX : _snapY)) return value;
    // Snapping keeps the axis that dominates: a mostly vertical drag gives no horizontal step.
    if (_axisOptions == AxisOptions::Both) {
        // The angle is measured from straight up. Input (0.3, 0.9) lies about 18 degrees off, so x
        // snaps to 0 and y to 1; (0.6, 0.6) gives 1 on both.
        const float angle = Angle(_input, Vector2(0, 1));
        if (horizontal) {
            if (angle < 22.5f || angle > 157.5f) return 0.0f;
            return value > 0 ? 1.0f : -1.0f;
        }
        if (angle > 67.5f && angle < 112.5f) return 0.0f;
        return value > 0 ? 1.0f : -1.0f;
    }
    return value > 0 ? 1.0f : (value < 0 ? -1.0f : 0.0f);
}

void Joystick::Reset() {
    _input = Vector2(0);
    _handle = Vector2(0);
    // A finger still down is ignored from here until a new press.
    _dragging = false;
}

void Joystick::OnPointerDown(Vector2 p) {
    const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    const Vector2 viewport(p.x / w, p.y / h);
    if (viewport.x < _area.x || viewport.y < _area.y || viewport.x > _area.x + _area.z ||
        viewport.y > _area.y + _area.w)
        return;
    _dragging = true;
    // Moved before OnDrag, so a floating stick starts at rest.
    if (_floating) _centre = p;
    OnDrag(p);
}

void Joystick::OnDrag(Vector2 p) {
    if (!_dragging) return;
    const float radius = std::max(1e-3f, _backgroundRadius);
    Vector2 input = (p - _centre) / radius;
    // The locked axis is dropped before the length is taken, so it counts for neither dead zone
    // nor rim.
    if (_axisOptions == AxisOptions::Horizontal) input.y = 0;
    if (_axisOptions == AxisOptions::Vertical) input.x = 0;
    const float m = Magnitude(input);
    if (m > _deadZone) {
        if (m > 1.0f) input /= m;
    } else {
        input = Vector2(0);
    }
    _input = input;
    // With radius 90 and range 1, a drag 45 pixels right gives input 0.5 and handle offset 45; 180
    // pixels is cut to 1 and 90.
    _handle = _input * radius * _handleRange;
}

void Joystick::OnPointerUp() {
    _dragging = false;
    _input = Vector2(0);
    _handle = Vector2(0);
    if (_floating) _centre = _defaultCentre;
}

void Joystick::Update() {
    // Done here rather than at construction, so a default centre changed before the first Update
    // is used.
    if (!_centreInitialised) {
        _centre = _defaultCentre;
        _centreInitialised = true;
    }
    if (Input::PointerDown())
        OnPointerDown(Input::PointerPosition());
    else if (Input::PointerHeld())
        OnDrag(Input::PointerPosition());
    if (Input::PointerUp()) OnPointerUp();
}

void Joystick::VisitFields(FieldVisitor& v) {
    v.Field("HandleRange", _handleRange);
    v.Field("DeadZone", _deadZone);
    v.Field("AxisOptions", _axisOptions);
    v.Field("SnapX", _snapX);
    v.Field("SnapY", _snapY);
    v.Field("Floating", _floating);
    v.Field("BackgroundRadius", _backgroundRadius);
    v.Field("DefaultCentre", _defaultCentre);
    v.Field("Area", _area);
}

} // namespace engine

#include "platform/input/Register.h"
#include "platform/scene/ComponentRegistry.h"

namespace engine {
void RegisterInputComponents() {
    ComponentRegistry::Register<Joystick>("Joystick");
}
} // namespace engine
