#pragma once
// Canvas: the root of a UI tree. A screen-space canvas covers the screen and scales its tree from a
// reference resolution (like a phone layout scaled to the window); a world-space canvas is placed in
// the world by its Transform (gauges over characters) and its RectTransform gives its size in canvas
// units, one unit being one world unit times the object's scale. Canvases draw in SortingOrder
// order (higher on top); inside a canvas, later siblings draw over earlier ones. Frame thread only.
#include <cstdint>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/ui/RectTransform.h"

namespace engine {

class Scene;

enum class CanvasRenderMode { ScreenSpace, WorldSpace };

template <> struct EnumNames<CanvasRenderMode> {
    static constexpr std::array<EnumEntry, 2> entries{{{0, "ScreenSpace"}, {1, "WorldSpace"}}};
};

class Canvas : public Component {
public:
    Canvas() { ListInScene<Canvas>(); }

    CanvasRenderMode RenderMode() const { return _renderMode; }
    void SetRenderMode(CanvasRenderMode mode) {
        _renderMode = mode;
        MarkLayoutChanged();
    }
    int SortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order) { _sortingOrder = order; }
    Vector2 ReferenceResolution() const { return _referenceResolution; }
    void SetReferenceResolution(Vector2 r) {
        _referenceResolution = r;
        MarkLayoutChanged();
    }
    // 0 = match the width, 1 = match the height, in between = logarithmic blend.
    void SetMatchWidthOrHeight(float m) {
        _match = Clamp01(m);
        MarkLayoutChanged();
    }
    // Pixels per canvas unit of a screen-space canvas (1 for world-space canvases).
    float ScaleFactor() const;

    // True when no ancestor has a Canvas (nested canvases are laid out and drawn with their root's tree).
    bool IsRootCanvas() const;
    // Places the canvas root (screen-space: over the whole screen) and lays out its tree.
    void Layout();
    // Lays out every active root canvas of the scene in which something changed since its last layout.
    static void LayoutAll(const Scene& scene);
    // Something in this canvas's tree moved its elements: the next LayoutAll lays it out.
    void MarkLayoutChanged() { _layoutChanged = true; }
    // How many times this canvas laid its tree out (tests, the debug overlay).
    std::uint64_t LayoutCount() const { return _layoutCount; }
    // Active, enabled canvases in drawing order (lowest SortingOrder first).
    static std::vector<Canvas*> InDrawOrder(const Scene& scene);

    void Awake() override;
    void OnEnable() override { MarkLayoutChanged(); }
    void Start() override;
    // Designer fields: "_renderMode", "_sortingOrder", "_referenceResolution", "_matchWidthOrHeight".
    void VisitFields(FieldVisitor& v) override;

private:
    bool LayoutOutdated() const;

    CanvasRenderMode _renderMode = CanvasRenderMode::ScreenSpace;
    int _sortingOrder = 0;
    Vector2 _referenceResolution{540, 960};
    float _match = 0.5f;
    // What the last layout was made for.
    bool _layoutChanged = true;
    int _laidOutWidth = 0, _laidOutHeight = 0;
    std::uint64_t _laidOutPlacement = 0;     // the root's HierarchyVersion after it was placed
    std::uint64_t _laidOutParentChanges = 0; // the scene's ParentChanges()
    std::uint64_t _layoutCount = 0;
};

// Fades and gates a sub-tree: its alpha multiplies the alpha of every graphic below it; while not
// interactable its controls take no presses; while not blocking, its graphics are skipped by hit tests.
class CanvasGroup : public Component {
public:
    float Alpha() const { return _alpha; }
    void SetAlpha(float a) { _alpha = Clamp01(a); }
    bool Interactable() const { return _interactable; }
    void SetInteractable(bool on) { _interactable = on; }
    bool BlocksRaycasts() const { return _blocksRaycasts; }
    void SetBlocksRaycasts(bool on) { _blocksRaycasts = on; }
    // Designer fields: "_alpha", "_interactable", "_blocksRaycasts".
    void VisitFields(FieldVisitor& v) override;

private:
    float _alpha = 1;
    bool _interactable = true;
    bool _blocksRaycasts = true;
};

} // namespace engine
