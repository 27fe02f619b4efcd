#pragma once
// The primary pointer (first touch, or the left mouse button) as the frame sees it, plus an injection
// interface for tests and bots. Frame thread only.
//
// Events arrive between frames (from SDL through the window, or injected); Input::BeginFrame() (called
// by the frame loop before any update) folds them into this frame's state: WentDown / WentUp are true
// for exactly one frame. Positions are screen pixels, origin bottom-left.
//
// Press capture: a layer drawn over the game (UI controls, a debug overlay) registers a capture test.
// When a press goes down on a point one of them takes, the whole press (down, hold, up) is the taker's:
// the game-facing queries below report no press at all, while the Ui* queries report it as it is.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/core/Math.h"

namespace engine {

struct PointerState {
    bool held = false, downThisFrame = false, upThisFrame = false;
    Vector2 position{0};
    bool pendingDown = false, pendingUp = false, deferredUp = false;
    Vector2 pendingPosition{0};
    bool hasPendingPosition = false;
    bool captured = false; // the current (or just ended) press belongs to a layer over the game
};

class Input {
public:
    static bool PointerDown() { return s.downThisFrame && !s.captured; } // went down this frame
    static bool PointerHeld() { return s.held && !s.captured; }          // is down this frame
    static bool PointerUp() { return s.upThisFrame && !s.captured; }     // went up this frame
    static Vector2 PointerPosition() { return s.position; }
    // The pointer as the layers over the game see it: every press, captured or not.
    static bool UiPointerDown() { return s.downThisFrame; }
    static bool UiPointerHeld() { return s.held; }
    static bool UiPointerUp() { return s.upThisFrame; }
    // True while the current press (down, held, or released this frame) was taken by a capture test.
    static bool PressCaptured() { return s.captured && (s.held || s.upThisFrame); }

    // ---- press capture ----
    using CaptureId = std::uint64_t;
    // `takes(position)` answers, in the frame a press goes down, whether the press at that screen
    // point is the registrant's. Kept until removed (Reset keeps it); remove it before what it reads
    // goes away.
    static CaptureId AddPressCapture(std::function<bool(Vector2)> takes);
    static void RemovePressCapture(CaptureId id);
    // Engine-style names used throughout the game code (button 0 = primary pointer).
    static bool GetMouseButtonDown(int button) { return button == 0 && PointerDown(); }
    static bool GetMouseButton(int button) { return button == 0 && PointerHeld(); }
    static bool GetMouseButtonUp(int button) { return button == 0 && PointerUp(); }
    static Vector3 MousePosition() { return Vector3(s.position, 0.0f); }

    // ---- event feed (window backend, tests, bots) ----
    static void FeedPointerDown(Vector2 position);
    static void FeedPointerMove(Vector2 position);
    static void FeedPointerUp(Vector2 position);
    // Observing the feed (a recorder): `listener` hears every fed event, as it is fed, before it is
    // folded into a frame. One listener at a time; an empty function removes it. Reset keeps it.
    enum class Feed { Down, Move, Up };
    static void SetFeedListener(std::function<void(Feed, Vector2)> listener) {
        feedListener = std::move(listener);
    }
    // Folds the fed events into the frame state. A press and release fed within one frame give a
    // frame with WentDown, then a frame with WentUp.
    static void BeginFrame();
    static void Reset();

private:
    using State = PointerState;
    static bool AnyCaptureTakes(Vector2 position);
    static inline State s{};
    static inline std::vector<std::pair<CaptureId, std::function<bool(Vector2)>>> captures{};
    static inline CaptureId nextCaptureId = 1;
    static inline std::function<void(Feed, Vector2)> feedListener{};
};

} // namespace engine
