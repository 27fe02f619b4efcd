#pragma once
// The primary pointer (first touch, or the left mouse button) as the frame sees it, plus an injection
// interface for tests and bots. Frame thread only.
//
// Events arrive between frames (from SDL through the window, or injected); Input::BeginFrame() (called
// by the frame loop before any update) folds them into this frame's state: WentDown / WentUp are true
// for exactly one frame. Positions are screen pixels, origin bottom-left.
#include "platform/core/Math.h"

namespace engine {

struct PointerState {
    bool held = false, downThisFrame = false, upThisFrame = false;
    Vector2 position{0};
    bool pendingDown = false, pendingUp = false, deferredUp = false;
    Vector2 pendingPosition{0};
    bool hasPendingPosition = false;
};

class Input {
public:
    static bool PointerDown() { return s.downThisFrame; } // went down this frame
    static bool PointerHeld() { return s.held; }          // is down this frame
    static bool PointerUp() { return s.upThisFrame; }     // went up this frame
    static Vector2 PointerPosition() { return s.position; }
    // Engine-style names used throughout the game code (button 0 = primary pointer).
    static bool GetMouseButtonDown(int button) { return button == 0 && PointerDown(); }
    static bool GetMouseButton(int button) { return button == 0 && PointerHeld(); }
    static bool GetMouseButtonUp(int button) { return button == 0 && PointerUp(); }
    static Vector3 MousePosition() { return Vector3(s.position, 0.0f); }

    // ---- event feed (window backend, tests, bots) ----
    static void FeedPointerDown(Vector2 position);
    static void FeedPointerMove(Vector2 position);
    static void FeedPointerUp(Vector2 position);
    // Folds the fed events into the frame state. A press and release fed within one frame give a
    // frame with WentDown, then a frame with WentUp.
    static void BeginFrame();
    static void Reset();

private:
    using State = PointerState;
    static inline State s{};
};

} // namespace engine
