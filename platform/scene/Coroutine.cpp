/*
 * Turns each co_await into a stored wait: the factory functions build a WaitState, WaitAwaiter
 * moves it into the suspended routine's promise, and the scene reads it there to decide when to
 * resume. Awaiting another routine starts that child inside the parent's suspension. An escaping
 * exception is logged and ends only the routine that threw.
 */
#include "platform/scene/Coroutine.h"

#include <exception>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace engine {

void Coroutine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Coroutine stopped by an exception: ") + e.what());
    } catch (...) {
        Log::Error("Coroutine stopped by an unknown exception");
    }
    done = true;
}

// Returning false cancels the suspension, so a child that never waits costs its parent no frame.
bool Coroutine::Awaiter::await_suspend(std::coroutine_handle<promise_type> parent) {
    child.promise().parent = parent;
    child.resume();                         // a nested routine runs at once up to its first wait
    if (child.promise().done) return false; // finished without waiting: the parent goes on
    parent.promise().wait = WaitState{WaitKind::Child, Time::FrameCount(), 0, {}, child};
    return true;
}

Coroutine::Awaiter::~Awaiter() {
    if (child) child.destroy();
}

void detail::WaitAwaiter::await_suspend(std::coroutine_handle<Coroutine::promise_type> h) {
    WaitState& w = h.promise().wait;
    w = std::move(state);
    w.frame = Time::FrameCount();
    // The state arrives holding a duration, and adding the clock makes it a point in time: 0.5 s
    // awaited at 12.0 gives a deadline of 12.5.
    if (w.kind == WaitKind::Seconds) w.deadline += Time::Now();
    if (w.kind == WaitKind::SecondsRealtime) w.deadline += Time::RealtimeSinceStartup();
}

detail::WaitAwaiter NextFrame() {
    return {WaitState{WaitKind::NextFrame}};
}
detail::WaitAwaiter WaitForSeconds(float seconds) {
    return {WaitState{WaitKind::Seconds, 0, seconds}};
}
detail::WaitAwaiter WaitForSecondsRealtime(float seconds) {
    return {WaitState{WaitKind::SecondsRealtime, 0, seconds}};
}
detail::WaitAwaiter WaitUntil(std::function<bool()> condition) {
    return {WaitState{WaitKind::Until, 0, 0, std::move(condition)}};
}
detail::WaitAwaiter WaitWhile(std::function<bool()> condition) {
    return {WaitState{WaitKind::Until, 0, 0, [c = std::move(condition)] { return !c(); }}};
}
detail::WaitAwaiter WaitForEndOfFrame() {
    return {WaitState{WaitKind::EndOfFrame}};
}

} // namespace engine
