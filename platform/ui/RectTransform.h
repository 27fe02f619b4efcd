#pragma once
// Screen-space placement of a UI element, as a component beside the object's Transform.
//
// Layout: the element's rectangle is placed inside its parent's rectangle by anchors (0..1 of the
// parent's size), a size delta (units added to the anchored span) and an anchored position (offset
// of the pivot from the anchor reference point). The layout writes the Transform's local position;
// rotation and scale stay the Transform's own (tweens scale and turn UI elements through it). A
// local position set from outside (e.g. Transform::SetPosition) is adopted as the new anchored
// position at the next layout. The canvas lays its tree out again only after something that moves
// elements changed: anchors, pivot or size of an element, an element activated, an object of the
// scene moved to another parent, the canvas's settings or placement, the screen size.
//
// Units: canvas units. On a screen-space canvas the canvas root is scaled so that one canvas unit is
// `Canvas::ScaleFactor()` pixels and world positions of UI elements are screen pixels (origin
// bottom-left, as engine::Input). Frame thread only.
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0; // x, y = minimum corner
    Vector2 Min() const { return {x, y}; }
    Vector2 Max() const { return {x + width, y + height}; }
    Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
};

class Canvas;

class RectTransform : public Component {
public:
    Vector2 AnchorMin() const { return _anchorMin; }
    Vector2 AnchorMax() const { return _anchorMax; }
    void SetAnchors(Vector2 min, Vector2 max);
    Vector2 Pivot() const { return _pivot; }
    void SetPivot(Vector2 pivot);
    Vector2 SizeDelta() const { return _sizeDelta; }
    void SetSizeDelta(Vector2 size);
    Vector2 AnchoredPosition() const;
    void SetAnchoredPosition(Vector2 position);

    // The element's rectangle in its own local space (relative to the pivot), canvas units.
    Rect GetRect() const;
    Vector2 Size() const { return {GetRect().width, GetRect().height}; }
    // World positions of the corners: bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(Vector3 corners[4]) const;
    // The canvas this element belongs to (nearest Canvas on itself or an ancestor), or null.
    Canvas* GetCanvas() const;

    // Applies the anchors to the Transform (the canvas runs this top-down before input and drawing).
    void ApplyLayout();

    void Awake() override;
    void OnEnable() override { MarkLayoutChanged(); }
    // Designer fields: "_anchorMin", "_anchorMax", "_pivot", "_sizeDelta", "_anchoredPosition".
    void VisitFields(FieldVisitor& v) override;

private:
    // Asks the root canvas above for a new layout.
    void MarkLayoutChanged() const;
    Rect ParentRect() const;
    Vector2 AnchorReference(const Rect& parent) const;
    void AdoptMovedTransform(const Rect& parent);

    Vector2 _anchorMin{0.5f, 0.5f}, _anchorMax{0.5f, 0.5f};
    Vector2 _pivot{0.5f, 0.5f};
    Vector2 _sizeDelta{100, 100};
    Vector2 _anchoredPosition{0, 0};
    Vector2 _writtenLocal{0};
    bool _written = false;
};

} // namespace engine
