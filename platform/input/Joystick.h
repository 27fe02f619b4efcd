#pragma once
// On-screen joystick control: a background area with a movable handle. A press inside the area
// starts a drag; the handle follows the finger within `HandleRange` of the centre. The control is
// drawn by the UI layer from BackgroundPosition()/HandleAnchoredPosition(). Frame thread only.
// Screen units are pixels (origin bottom-left); the range is `HandleRange` x the background radius.
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace engine {

enum class AxisOptions { Both, Horizontal, Vertical };

template <> struct EnumNames<AxisOptions> {
    static constexpr std::array<EnumEntry, 3> entries{{{0, "Both"}, {1, "Horizontal"}, {2, "Vertical"}}};
};

class Joystick : public Component {
public:
    Joystick() { ListInScene<Joystick>(); }

    // Direction in the unit disc: from the centre towards the handle, x right, y up; length 1 at the
    // rim; (0, 0) at rest and inside the dead zone; components snapped per axis when asked.
    Vector2 Direction() const;
    float Horizontal() const { return Direction().x; }
    float Vertical() const { return Direction().y; }
    // Clears the stored input and re-centres the handle.
    void Reset();

    bool IsDragging() const { return _dragging; }
    // Centre of the background (pixels) and the handle's offset from it (pixels).
    Vector2 BackgroundPosition() const { return _centre; }
    Vector2 HandleAnchoredPosition() const { return _handle; }
    float BackgroundRadius() const { return _backgroundRadius; }

    // Designer settings.
    float HandleRange() const { return _handleRange; }
    float DeadZone() const { return _deadZone; }
    void SetDeadZone(float value) { _deadZone = std::max(0.0f, value); }
    void SetHandleRange(float value) { _handleRange = std::max(0.0f, value); }
    void SetAxisOptions(AxisOptions options) { _axisOptions = options; }
    void SetSnap(bool x, bool y) {
        _snapX = x;
        _snapY = y;
    }

    // Pointer handling, driven by Update() from engine::Input; public for tests and bots.
    void OnPointerDown(Vector2 screenPosition);
    void OnDrag(Vector2 screenPosition);
    void OnPointerUp();

    void Update() override;
    void VisitFields(FieldVisitor& v) override;

private:
    float Snap(float value, bool horizontal) const;

    float _handleRange = 1.0f;
    float _deadZone = 0.0f;
    AxisOptions _axisOptions = AxisOptions::Both;
    bool _snapX = false;
    bool _snapY = false;
    bool _floating = true; // the background jumps to where the finger goes down
    float _backgroundRadius = 90.0f;
    Vector2 _defaultCentre{270.0f, 200.0f};
    // Press area in viewport units (0..1): x, y, width, height.
    Vector4 _area{0.0f, 0.0f, 1.0f, 1.0f};

    Vector2 _input{0};
    Vector2 _centre{270.0f, 200.0f};
    Vector2 _handle{0};
    bool _dragging = false;
    bool _centreInitialised = false;
};

} // namespace engine
