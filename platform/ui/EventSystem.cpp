/*
 * Finds the UI graphic under a screen point and turns the primary pointer's presses, drags and
 * releases into calls on one control at a time. UiHitTest goes through the screen-space canvases
 * from last drawn to first and stops at the first graphic that holds the point. Update and the
 * press capture both bring the layout up to date before they hit test, because the tested corners
 * come from the transforms that layout writes. The handle in _pressed carries the control from
 * pointer down to release.
 */
#include "platform/ui/EventSystem.h"

#include "platform/input/Input.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Widgets.h"

namespace engine {

namespace {
float Cross2(Vector2 a, Vector2 b) {
    return a.x * b.y - a.y * b.x;
}

// Inside a convex quad given in order (either winding); degenerate (zero-area) quads hold nothing.
bool InsideQuad(const Vector3 c[4], Vector2 p) {
    const Vector2 q[4] = {Vector2(c[0]), Vector2(c[1]), Vector2(c[2]), Vector2(c[3])};
    // The cross product of the diagonals is twice the signed area: a 10 by 10 square gives 200 in
    // size. Without this check a zero-size quad would skip all four edges below and hold any
    // point.
    if (std::fabs(Cross2(q[2] - q[0], q[3] - q[1])) < 1e-6f) return false;
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const float s = Cross2(q[(i + 1) % 4] - q[i], p - q[i]);
        // A point on an edge's line has no side, so the other edges decide; points on the border
        // count as inside.
        if (std::fabs(s) < 1e-6f) continue;
        const int si = s > 0 ? 1 : -1;
        if (sign == 0)
            sign = si;
        else if (si != sign)
            return false;
    }
    return true;
}

bool BlocksRaycasts(const GameObject& go) {
    if (auto* g = go.GetComponent<CanvasGroup>(); g && g->Enabled() && !g->BlocksRaycasts()) return false;
    return true;
}

// Graphics of a canvas tree in drawing order that hit tests may land on.
void CollectTargets(const GameObject& go, std::vector<Graphic*>& out) {
    // Returning here drops the whole sub-tree, so a blocking group nested in a non-blocking one is
    // not reached.
    if (!go.ActiveInHierarchy() || !BlocksRaycasts(go)) return;
    if (Graphic* g = go.GetComponent<Graphic>(); g && g->Enabled() && g->RaycastTarget()) out.push_back(g);
    for (Transform* child : go.transform().Children())
        CollectTargets(child->gameObject(), out);
}

// Disabled controls are passed over. The canvas object itself is still checked before the climb
// stops.
Selectable* ControlOf(const Graphic& g) {
    for (const Transform* t = &g.transform(); t; t = t->Parent()) {
        if (auto* s = t->gameObject().GetComponent<Selectable>(); s && s->Enabled()) return s;
        if (t->gameObject().GetComponent<Canvas>()) break;
    }
    return nullptr;
}
} // namespace

UiHit UiHitTest(const Scene& scene, Vector2 point) {
    std::vector<Canvas*> canvases = Canvas::InDrawOrder(scene);
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        if ((*it)->RenderMode() != CanvasRenderMode::ScreenSpace) continue;
        std::vector<Graphic*> targets;
        CollectTargets((*it)->gameObject(), targets);
        for (auto g = targets.rbegin(); g != targets.rend(); ++g) {
            if ((*g)->EffectiveAlpha() <= 0.001f) continue; // invisible things do not catch presses
            Vector3 corners[4];
            (*g)->Rect().GetWorldCorners(corners);
            if (!InsideQuad(corners, point)) continue;
            UiHit hit;
            hit.graphic = *g;
            Selectable* control = ControlOf(**g);
            // A control that is not interactable gives no target, yet its graphic still ends the
            // search and covers what lies below.
            hit.target = control && control->IsInteractable() ? control : nullptr;
            return hit;
        }
    }
    return {};
}

Selectable* EventSystem::Pressed() const {
    return _pressed.Get();
}

bool EventSystem::IsPointerOverGameObject() const {
    return UiHitTest(scene(), Input::PointerPosition()).graphic != nullptr;
}

void EventSystem::OnEnable() {
    _capture = Input::AddPressCapture([this](Vector2 p) {
        // What the player saw is what they pressed: the layout of the frame last drawn, or a first one.
        if (Scene::Current() != &scene()) return false;
        Canvas::LayoutAll(scene());
        return UiHitTest(scene(), p).graphic != nullptr;
    });
}

void EventSystem::OnDisable() {
    // The capture's callback holds this object's pointer, so it must not outlive the enabled
    // state.
    Input::RemovePressCapture(_capture);
    _capture = 0;
    if (Selectable* s = _pressed.Get()) s->OnPointerUp();
    _pressed.Reset();
}

void EventSystem::Update() {
    Canvas::LayoutAll(scene());
    const Vector2 p = Input::PointerPosition();
    if (Input::UiPointerDown()) {
        if (Selectable* old = _pressed.Get()) old->OnPointerUp();
        _pressed.Reset();
        if (Selectable* target = UiHitTest(scene(), p).target) {
            _pressed = engine::Handle(target);
            target->OnPointerDown(p);
        }
    } else if (Input::UiPointerHeld()) {
        if (Selectable* s = _pressed.Get()) s->OnDrag(p);
    }
    // Not an else: a press and release within one frame must still give a click.
    if (Input::UiPointerUp()) {
        Selectable* s = _pressed.Get();
        // Cleared before the callbacks, so Pressed() is already null inside them.
        _pressed.Reset();
        if (!s) return;
        s->OnPointerUp();
        // A click needs the release over the control that took the press.
        if (UiHitTest(scene(), p).target == s) s->OnPointerClick();
    }
}

} // namespace engine
