// RectTransform, Canvas and CanvasGroup.
#include <algorithm>

#include "platform/core/Screen.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"

namespace engine {

// ---- RectTransform ----

void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    // Equal values leave the canvas unmarked, so setting the same anchors each frame causes no new
    // layout.
    if (min == _anchorMin && max == _anchorMax) return;
    _anchorMin = min;
    _anchorMax = max;
    MarkLayoutChanged();
}

void RectTransform::SetPivot(Vector2 pivot) {
    if (pivot == _pivot) return;
    _pivot = pivot;
    MarkLayoutChanged();
}

void RectTransform::SetSizeDelta(Vector2 size) {
    if (size == _sizeDelta) return;
    _sizeDelta = size;
    MarkLayoutChanged();
}

// Climbs to the top and keeps the last canvas found, the outermost one, because LayoutAll lays out
// root canvases only. An element under no canvas marks nothing.
void RectTransform::MarkLayoutChanged() const {
    Canvas* root = nullptr;
    for (const Transform* t = &transform(); t; t = t->Parent())
        if (Canvas* c = t->gameObject().GetComponent<Canvas>()) root = c;
    if (root) root->MarkLayoutChanged();
}

// Without a parent, or with one that has no RectTransform, the rectangle is empty at the origin:
// the anchors then add nothing and the size delta alone gives the size.
Rect RectTransform::ParentRect() const {
    const Transform* parent = transform().Parent();
    if (!parent) return {};
    const RectTransform* rect = parent->gameObject().GetComponent<RectTransform>();
    return rect ? rect->GetRect() : Rect{};
}

Rect RectTransform::GetRect() const {
    const Rect parent = ParentRect();
    // With a parent 540 wide, anchors 0 to 1 and a size delta of -20, the width is 540 * 1 - 20 =
    // 520; a pivot of 0.5 puts the left edge at -260.
    const Vector2 size = Vector2(parent.width, parent.height) * (_anchorMax - _anchorMin) + _sizeDelta;
    return {-_pivot.x * size.x, -_pivot.y * size.y, size.x, size.y};
}

Vector2 RectTransform::AnchorReference(const Rect& parent) const {
    // With stretched anchors the pivot picks the point between them: for anchors 0 to 1 and a
    // parent spanning -270 to 270, pivot 0 refers to -270 and pivot 0.5 to 0.
    const Vector2 anchor = _anchorMin + (_anchorMax - _anchorMin) * _pivot;
    return parent.Min() + Vector2(parent.width, parent.height) * anchor;
}

// Compares the Transform with what was last written here to notice a move from outside. With the
// reference at -270 and -250 written, a local x of -200 becomes an anchored x of 70. Before the
// first write there is nothing to compare, so the stored value stands.
void RectTransform::AdoptMovedTransform(const Rect& parent) {
    if (!_written) return;
    const Vector2 local(transform().LocalPosition());
    if (glm::any(glm::greaterThan(glm::abs(local - _writtenLocal), Vector2(1e-4f))))
        _anchoredPosition = local - AnchorReference(parent);
}

Vector2 RectTransform::AnchoredPosition() const {
    // Same test as AdoptMovedTransform, but nothing is stored, so a reader sees an outside move
    // even before the next layout adopts it.
    if (_written) {
        const Vector2 local(transform().LocalPosition());
        if (glm::any(glm::greaterThan(glm::abs(local - _writtenLocal), Vector2(1e-4f))))
            return local - AnchorReference(ParentRect());
    }
    return _anchoredPosition;
}

// Marks no layout: rectangles do not depend on the anchored position, and children follow through
// their parent's Transform.
void RectTransform::SetAnchoredPosition(Vector2 position) {
    _anchoredPosition = position;
    _written = false; // the next layout places it; until then the transform is moved at once
    const Vector2 local = AnchorReference(ParentRect()) + position;
    transform().SetLocalPosition({local, transform().LocalPosition().z});
    // Recorded so that the next layout does not take this move for one from outside.
    _writtenLocal = local;
    _written = true;
}

void RectTransform::ApplyLayout() {
    const Canvas* canvas = GetComponent<Canvas>();
    if (canvas && canvas->IsRootCanvas()) return; // a canvas root is placed by its canvas
    const Rect parent = ParentRect();
    // Must come before the position is computed, or the write below would undo a move made from
    // outside.
    AdoptMovedTransform(parent);
    const Vector2 local = AnchorReference(parent) + _anchoredPosition;
    transform().SetLocalPosition({local, transform().LocalPosition().z});
    _writtenLocal = local;
    _written = true;
}

// The corners follow the perimeter, which the edge-by-edge test in InsideQuad needs.
void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
    const Rect r = GetRect();
    const Matrix4x4 m = transform().LocalToWorldMatrix();
    corners[0] = MultiplyPoint(m, {r.x, r.y, 0});
    corners[1] = MultiplyPoint(m, {r.x, r.y + r.height, 0});
    corners[2] = MultiplyPoint(m, {r.x + r.width, r.y + r.height, 0});
    corners[3] = MultiplyPoint(m, {r.x + r.width, r.y, 0});
}

Canvas* RectTransform::GetCanvas() const {
    return gameObject().GetComponentInParent<Canvas>();
}

void RectTransform::Awake() {
    ApplyLayout();
}

void RectTransform::VisitFields(FieldVisitor& v) {
    v.Field("_anchorMin", _anchorMin);
    v.Field("_anchorMax", _anchorMax);
    v.Field("_pivot", _pivot);
    v.Field("_sizeDelta", _sizeDelta);
    v.Field("_anchoredPosition", _anchoredPosition);
    // The fields may have just been replaced, so the next layout must place the element from them
    // and not adopt the Transform's old position.
    _written = false;
    MarkLayoutChanged();
}

// ---- Canvas ----

float Canvas::ScaleFactor() const {
    if (_renderMode == CanvasRenderMode::WorldSpace) return 1.0f;
    if (_referenceResolution.x <= 0 || _referenceResolution.y <= 0) return 1.0f;
    // Blending the logarithms treats doubling and halving alike. For a 1080 by 960 screen and a
    // 540 by 960 reference, w is 1 and h is 0; a match of 0.5 gives 2^0.5, about 1.41.
    const float w = std::log2(static_cast<float>(Screen::Width()) / _referenceResolution.x);
    const float h = std::log2(static_cast<float>(Screen::Height()) / _referenceResolution.y);
    return std::exp2(LerpUnclamped(w, h, _match));
}

bool Canvas::LayoutOutdated() const {
    if (_layoutChanged || _laidOutWidth != Screen::Width() || _laidOutHeight != Screen::Height()) return true;
    // An element may have joined or left the tree, or the tree moved under another canvas.
    if (scene().ParentChanges() != _laidOutParentChanges) return true;
    // A screen-space root is placed in pixels whatever its parent: moved or re-parented, it is placed again.
    return _renderMode == CanvasRenderMode::ScreenSpace &&
           transform().HierarchyVersion() != _laidOutPlacement;
}

void Canvas::Layout() {
    RectTransform* root = GetComponent<RectTransform>();
    if (!root) root = &gameObject().AddComponent<RectTransform>();
    if (_renderMode == CanvasRenderMode::ScreenSpace) {
        const float s = ScaleFactor();
        const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
        root->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        root->SetPivot({0.5f, 0.5f});
        // Size times scale is the screen again: 1080 by 1920 pixels at a factor of 2 make a root
        // of 540 by 960 units.
        root->SetSizeDelta({w / s, h / s});
        // The root sits in screen pixels whatever its parent: world positions below it are pixels.
        transform().SetPositionAndRotation({w * 0.5f, h * 0.5f, 0}, QuaternionIdentity());
        Vector3 parentScale(1);
        if (const Transform* parent = transform().Parent()) parentScale = parent->LossyScale();
        // Dividing by the parent's scale cancels it: at a factor of 2 under a parent scaled 0.5,
        // the local scale is 4. The floor prevents a division by zero.
        const Vector3 safe = glm::max(glm::abs(parentScale), Vector3(1e-6f));
        transform().SetLocalScale(Vector3(s) / safe);
    }
    gameObject().WalkDepthFirst(false, [](const GameObject& go) {
        if (auto* rect = go.GetComponent<RectTransform>()) rect->ApplyLayout();
        return true;
    });
    // Cleared last, since the root's own setters above raise the mark again. The version is
    // likewise read after the root was placed; otherwise that placement would look like a later
    // move and cause another layout.
    _layoutChanged = false;
    _laidOutWidth = Screen::Width();
    _laidOutHeight = Screen::Height();
    _laidOutPlacement = transform().HierarchyVersion();
    _laidOutParentChanges = scene().ParentChanges();
    ++_layoutCount;
}

bool Canvas::IsRootCanvas() const {
    for (const Transform* t = transform().Parent(); t; t = t->Parent())
        if (t->gameObject().GetComponent<Canvas>()) return false;
    return true;
}

void Canvas::LayoutAll(const Scene& scene) {
    for (Canvas* c : InDrawOrder(scene))
        if (c->LayoutOutdated()) c->Layout();
}

std::vector<Canvas*> Canvas::InDrawOrder(const Scene& scene) {
    std::vector<Canvas*> out;
    // Nested canvases are left out because their root's tree walk already covers them; the stable
    // sort keeps the listed order among equal SortingOrders.
    for (Canvas* c : scene.Listed<Canvas>())
        if (c->IsRootCanvas()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->_sortingOrder < b->_sortingOrder; });
    return out;
}

void Canvas::Awake() {
    if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
    Layout();
}

void Canvas::Start() {
    // The first screen-space canvas to start creates the event system and later ones find it.
    // World-space canvases need none, as hit tests skip them.
    if (_renderMode == CanvasRenderMode::ScreenSpace && !scene().FindObjectOfType<EventSystem>(true))
        scene().CreateObject("EventSystem").AddComponent<EventSystem>();
}

void Canvas::VisitFields(FieldVisitor& v) {
    v.Field("_renderMode", _renderMode);
    v.Field("_sortingOrder", _sortingOrder);
    v.Field("_referenceResolution", _referenceResolution);
    v.Field("_matchWidthOrHeight", _match);
    // The visitor writes the field directly, past the clamp in SetMatchWidthOrHeight.
    _match = Clamp01(_match);
    MarkLayoutChanged();
}

// ---- CanvasGroup ----

void CanvasGroup::VisitFields(FieldVisitor& v) {
    v.Field("_alpha", _alpha);
    v.Field("_interactable", _interactable);
    v.Field("_blocksRaycasts", _blocksRaycasts);
    // Keeps the 0 to 1 range that SetAlpha gives, as the visitor bypasses it.
    _alpha = Clamp01(_alpha);
}

} // namespace engine
