#include "platform/input/Input.h"

namespace engine {

void Input::FeedPointerDown(Vector2 position) {
    s.pendingDown = true;
    s.pendingUp = false;
    s.pendingPosition = position;
    s.hasPendingPosition = true;
}

void Input::FeedPointerMove(Vector2 position) {
    s.pendingPosition = position;
    s.hasPendingPosition = true;
}

void Input::FeedPointerUp(Vector2 position) {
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
        s.deferredUp = s.pendingUp;
    } else if (s.pendingUp && s.held) {
        s.upThisFrame = true;
        s.held = false;
    }
    s.pendingDown = s.pendingUp = false;
    if (s.hasPendingPosition) s.position = s.pendingPosition;
    s.hasPendingPosition = false;
}

void Input::Reset() {
    s = State{};
}

} // namespace engine
