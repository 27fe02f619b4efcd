#pragma once
// UI widgets as components: their state and events, independent of drawing (the windowed run draws
// them through Dear ImGui; headless runs use the same state). Each widget needs a RectTransform on
// its object (added on creation when missing). A panel is any object with an Image; showing or
// hiding it is activating or deactivating its GameObject. Frame thread only; events are raised
// synchronously from the setter or from EventSystem's Update.
#include <string>

#include "platform/core/Event.h"
#include "platform/scene/Component.h"
#include "platform/ui/RectTransform.h"

namespace engine {

// Something visible on a canvas.
class Graphic : public Component {
public:
    Color GetColor() const { return _color; }
    void SetColor(const Color& c) { _color = c; }
    float Alpha() const { return _color.a; }
    void SetAlpha(float a) { _color.a = a; }
    // Whether hit tests can land on it (a graphic that is fully transparent never catches presses).
    bool RaycastTarget() const { return _raycastTarget; }
    void SetRaycastTarget(bool on) { _raycastTarget = on; }
    // Colour alpha times the alpha of every CanvasGroup above.
    float EffectiveAlpha() const;
    RectTransform& Rect() const;

    void Awake() override;
    // Designer fields: "_color", "_raycastTarget".
    void VisitFields(FieldVisitor& v) override;

private:
    Color _color{1, 1, 1, 1};
    bool _raycastTarget = true;
};

// Frame: only a band of Rounding() units along the edges (a screen border).
enum class ImageShape { Rectangle, RoundedRectangle, Circle, Ring, Frame };
enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
// Radial: where the fill starts; Horizontal: Left/Right; Vertical: Bottom/Top.
enum class FillOrigin { Bottom, Right, Top, Left };

template <> struct EnumNames<ImageShape> {
    static constexpr std::array<EnumEntry, 5> entries{
        {{0, "Rectangle"}, {1, "RoundedRectangle"}, {2, "Circle"}, {3, "Ring"}, {4, "Frame"}}};
};
template <> struct EnumNames<ImageType> {
    static constexpr std::array<EnumEntry, 2> entries{{{0, "Simple"}, {1, "Filled"}}};
};
template <> struct EnumNames<FillMethod> {
    static constexpr std::array<EnumEntry, 3> entries{{{0, "Horizontal"}, {1, "Vertical"}, {2, "Radial360"}}};
};
template <> struct EnumNames<FillOrigin> {
    static constexpr std::array<EnumEntry, 4> entries{{{0, "Bottom"}, {1, "Right"}, {2, "Top"}, {3, "Left"}}};
};

// A flat shape filling its rectangle; Filled images show FillAmount (0..1) of it.
class Image : public Graphic {
public:
    ImageShape Shape() const { return _shape; }
    void SetShape(ImageShape s) { _shape = s; }
    ImageType Type() const { return _type; }
    void SetType(ImageType t) { _type = t; }
    FillMethod Method() const { return _fillMethod; }
    void SetFillMethod(FillMethod m) { _fillMethod = m; }
    FillOrigin Origin() const { return _fillOrigin; }
    void SetFillOrigin(FillOrigin o) { _fillOrigin = o; }
    bool FillClockwise() const { return _fillClockwise; }
    void SetFillClockwise(bool on) { _fillClockwise = on; }
    float FillAmount() const { return _fillAmount; }
    void SetFillAmount(float amount) { _fillAmount = Clamp01(amount); }
    // Corner radius of RoundedRectangle, band thickness of Ring and Frame, in canvas units.
    float Rounding() const { return _rounding; }

    // Designer fields: Graphic's, plus "_shape", "_type", "_fillMethod", "_fillOrigin",
    // "_fillClockwise", "_fillAmount", "_rounding".
    void VisitFields(FieldVisitor& v) override;

private:
    ImageShape _shape = ImageShape::Rectangle;
    ImageType _type = ImageType::Simple;
    FillMethod _fillMethod = FillMethod::Radial360;
    FillOrigin _fillOrigin = FillOrigin::Top;
    bool _fillClockwise = true;
    float _fillAmount = 1;
    float _rounding = 12;
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

template <> struct EnumNames<TextAnchor> {
    static constexpr std::array<EnumEntry, 9> entries{{{0, "UpperLeft"},
                                                       {1, "UpperCenter"},
                                                       {2, "UpperRight"},
                                                       {3, "MiddleLeft"},
                                                       {4, "MiddleCenter"},
                                                       {5, "MiddleRight"},
                                                       {6, "LowerLeft"},
                                                       {7, "LowerCenter"},
                                                       {8, "LowerRight"}}};
};

// A text label inside its rectangle (wrapped to its width).
class Text : public Graphic {
public:
    const std::string& GetText() const { return _text; }
    void SetText(std::string text) { _text = std::move(text); }
    float FontSize() const { return _fontSize; } // canvas units per line
    void SetFontSize(float size) { _fontSize = std::max(1.0f, size); }
    TextAnchor Alignment() const { return _alignment; }
    void SetAlignment(TextAnchor a) { _alignment = a; }
    // Outline around the glyphs for readability over the scene (alpha 0 = none).
    Color OutlineColor() const { return _outline; }
    void SetOutlineColor(const Color& c) { _outline = c; }

    // Designer fields: Graphic's, plus "_text", "_fontSize", "_alignment", "_outlineColor".
    void VisitFields(FieldVisitor& v) override;

private:
    std::string _text;
    float _fontSize = 36;
    TextAnchor _alignment = TextAnchor::MiddleCenter;
    Color _outline{0, 0, 0, 0};
};

// Base of the controls that take presses.
class Selectable : public Component {
public:
    bool Interactable() const { return _interactable; }
    void SetInteractable(bool on) { _interactable = on; }
    // Interactable, active and enabled, and no CanvasGroup above forbids it.
    bool IsInteractable() const;
    bool IsPressed() const { return _pressed; }
    RectTransform& Rect() const;

    // ---- pointer handling (EventSystem; public for tests and bots). Screen pixels. ----
    virtual void OnPointerDown(Vector2 screenPoint);
    virtual void OnDrag(Vector2 /*screenPoint*/) {}
    virtual void OnPointerUp() { _pressed = false; }
    virtual void OnPointerClick() {}

    void Awake() override;
    void OnDisable() override { _pressed = false; }
    // Designer field: "_interactable".
    void VisitFields(FieldVisitor& v) override;

private:
    bool _interactable = true;
    bool _pressed = false;
};

class Button : public Selectable {
public:
    // Raised when the button is clicked (press and release on it).
    Event<> OnClick;
    // Clicks the button as a press would (nothing when not interactable).
    void Press();
    void OnPointerClick() override { Press(); }
};

class Toggle : public Selectable {
public:
    // Raised with the new value when IsOn changes (not by SetIsOnWithoutNotify).
    Event<bool> OnValueChanged;
    bool IsOn() const { return _isOn; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    void OnPointerClick() override;
    void Start() override { UpdateGraphic(); }
    // Designer fields: Selectable's, plus "_isOn", "_graphic" (a graphic shown only while on).
    void VisitFields(FieldVisitor& v) override;

private:
    void UpdateGraphic();
    bool _isOn = true;
    Handle<Graphic> _graphic;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

template <> struct EnumNames<SliderDirection> {
    static constexpr std::array<EnumEntry, 4> entries{
        {{0, "LeftToRight"}, {1, "RightToLeft"}, {2, "BottomToTop"}, {3, "TopToBottom"}}};
};

// A value in MinValue..MaxValue (0..1 by default) shown by a fill rectangle; dragging sets it.
class Slider : public Selectable {
public:
    // Raised with the new value when Value changes (not by SetValueWithoutNotify).
    Event<float> OnValueChanged;
    float Value() const { return _value; }
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    float MinValue() const { return _minValue; }
    float MaxValue() const { return _maxValue; }
    void SetRange(float min, float max);
    float NormalizedValue() const;
    SliderDirection Direction() const { return _direction; }
    void SetDirection(SliderDirection d) { _direction = d; }
    // The rectangle stretched to show the value (its anchors are set by the slider).
    void SetFillRect(RectTransform* fill) {
        _fillRect = engine::Handle(fill);
        UpdateVisuals();
    }
    RectTransform* FillRect() const { return _fillRect.Get(); }

    void OnPointerDown(Vector2 screenPoint) override;
    void OnDrag(Vector2 screenPoint) override;
    void Start() override { UpdateVisuals(); }
    // Designer fields: Selectable's, plus "_value", "_minValue", "_maxValue", "_direction",
    // "_fillRect" and "_handleRect" (RectTransforms the slider stretches and moves).
    void VisitFields(FieldVisitor& v) override;

private:
    float Clamped(float v) const { return std::clamp(v, _minValue, _maxValue); }
    void SetFromPointer(Vector2 screenPoint);
    void UpdateVisuals();
    float _value = 0, _minValue = 0, _maxValue = 1;
    SliderDirection _direction = SliderDirection::LeftToRight;
    Handle<RectTransform> _fillRect;
    Handle<RectTransform> _handleRect;
};

} // namespace engine
