/*
 * Collects pointer events as pending flags and folds them into frame state in BeginFrame. The Feed
 * methods tell the listener, then keep the latest position and whether a press or release is
 * waiting. BeginFrame first clears the one-frame flags and ends a deferred tap, then applies what
 * is pending.
 */
#include "platform/input/Input.h"

namespace engine {

void Input::FeedPointerDown(Vector2 position) {
    if (feedListener) feedListener(Feed::Down, position);
    s.pendingDown = true;
    s.pendingUp = false;
    s.pendingPosition = position;
    s.hasPendingPosition = true;
}

void Input::FeedPointerMove(Vector2 position) {
    if (feedListener) feedListener(Feed::Move, position);
    s.pendingPosition = position;
    s.hasPendingPosition = true;
}

void Input::FeedPointerUp(Vector2 position) {
    if (feedListener) feedListener(Feed::Up, position);
    s.pendingUp = true;
    s.pendingPosition = position;
    s.hasPendingPosition = true;
}

void Input::BeginFrame() {
    s.downThisFrame = false;
    s.upThisFrame = false;
    if (s.deferredUp) { // a tap that went down and up within one frame ends now
        s.deferredUp = false;
        s.upThisFrame = true;
        s.held = false;
    }
    if (s.pendingDown) {
        s.downThisFrame = true;
        s.held = true;
        // A release fed after the press waits for the next frame, so a quick tap is held for one
        // frame.
        s.deferredUp = s.pendingUp;
        // Decided once per press and kept afterwards, so the release goes to the same taker.
        s.captured = AnyCaptureTakes(s.pendingPosition);
    } else if (s.pendingUp && s.held) {
        s.upThisFrame = true;
        s.held = false;
    }
    s.pendingDown = s.pendingUp = false;
    if (s.hasPendingPosition) s.position = s.pendingPosition;
    s.hasPendingPosition = false;
}

bool Input::AnyCaptureTakes(Vector2 position) {
    // A copy: a capture test may add or remove tests.
    const auto tests = captures;
    for (const auto& [id, takes] : tests)
        if (takes && takes(position)) return true;
    return false;
}

Input::CaptureId Input::AddPressCapture(std::function<bool(Vector2)> takes) {
    captures.emplace_back(nextCaptureId, std::move(takes));
    return nextCaptureId++;
}

void Input::RemovePressCapture(CaptureId id) {
    std::erase_if(captures, [id](const auto& entry) { return entry.first == id; });
}

void Input::Reset() {
    // The capture tests and the listener live outside State, which is why they survive.
    s = State{};
}

} // namespace engine
