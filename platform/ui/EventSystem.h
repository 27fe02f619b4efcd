#pragma once
// Turns engine::Input's primary pointer into UI presses and clicks, in headless and windowed runs
// alike. One per scene (a screen-space Canvas adds one on its first frame when the scene has none).
// Runs early in Update (execution order -1000): lays out the canvases, then
//   pointer down -> the topmost interactable control under it is pressed (sliders follow the drag);
//   pointer up   -> that control is clicked when the pointer is still over it.
// A press that goes down on a UI graphic that catches rays (a control, a panel) is the UI's: while
// enabled, the event system takes it through Input's press capture, so the game never sees it.
// Frame thread only.
#include "platform/core/Math.h"
#include "platform/input/Input.h"
#include "platform/scene/Component.h"

namespace engine {

class Graphic;
class Scene;
class Selectable;

struct UiHit {
    Graphic* graphic = nullptr;   // the topmost graphic under the point (it blocks what is below)
    Selectable* target = nullptr; // the nearest control on it or above it, when interactable
};

// Hit test of a screen point (pixels, origin bottom-left) against the screen-space canvases: the
// topmost active graphic with RaycastTarget and visible alpha whose rectangle holds the point.
UiHit UiHitTest(const Scene& scene, Vector2 screenPoint);

class EventSystem : public Component {
public:
    int ExecutionOrder() const override { return -1000; }
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    // The control pressed and not yet released, or null.
    Selectable* Pressed() const;
    // True when the pointer is over a UI graphic (game code may ignore such presses).
    bool IsPointerOverGameObject() const;

private:
    Handle<Selectable> _pressed;
    Input::CaptureId _capture = 0;
};

} // namespace engine
