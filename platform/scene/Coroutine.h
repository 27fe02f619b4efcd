#pragma once
// Coroutines that components start (frame thread only), in the manner of engine routines:
//
//   engine::Coroutine Blink() {
//       for (;;) { Toggle(); co_await engine::WaitForSeconds(0.5f); }
//   }
//   StartCoroutine(Blink());
//
// StartCoroutine runs the body at once up to its first co_await. Waiting routines are resumed after
// the frame's Update pass (WaitForEndOfFrame: at the end of the frame, before destruction). A routine
// stops for good when its component is destroyed or its object deactivated (disabling only the
// component does not stop it), or through StopCoroutine. `co_await OtherRoutine()` runs a nested
// routine and continues when it finishes. Lambdas that are coroutines must not capture by reference
// anything that dies before the routine ends.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

enum class WaitKind : std::uint8_t { None, NextFrame, Seconds, SecondsRealtime, Until, EndOfFrame, Child };

struct WaitState {
    WaitKind kind = WaitKind::None;
    std::int64_t frame = 0;      // frame at which the wait began
    double deadline = 0;         // Seconds: scaled time; SecondsRealtime: real time
    std::function<bool()> until; // Until: resume when it returns true
    std::coroutine_handle<> child;
};

class Coroutine {
public:
    struct promise_type {
        WaitState wait;
        std::coroutine_handle<> parent; // resumed when this one ends (nested routines)
        bool done = false;
        Coroutine get_return_object() {
            return Coroutine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            done = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Coroutine() = default;
    explicit Coroutine(Handle h) : _h(h) {}
    Coroutine(Coroutine&& o) noexcept : _h(std::exchange(o._h, {})) {}
    Coroutine& operator=(Coroutine&& o) noexcept {
        if (this != &o) {
            if (_h) _h.destroy();
            _h = std::exchange(o._h, {});
        }
        return *this;
    }
    Coroutine(const Coroutine&) = delete;
    ~Coroutine() {
        if (_h) _h.destroy();
    }
    Handle Release() { return std::exchange(_h, {}); }
    explicit operator bool() const { return static_cast<bool>(_h); }

    // co_await on a routine: runs it as a child; the awaiting routine continues when it ends.
    struct Awaiter {
        Handle child; // owned: destroyed with the awaiting routine's frame
        explicit Awaiter(Handle h) : child(h) {}
        Awaiter(const Awaiter&) = delete;
        Awaiter& operator=(const Awaiter&) = delete;
        ~Awaiter();
        bool await_ready() const noexcept { return !child; }
        bool await_suspend(std::coroutine_handle<promise_type> parent);
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() && { return Awaiter{Release()}; }

private:
    Handle _h;
};

namespace detail {
// Sets the wait of the routine being suspended.
struct WaitAwaiter {
    WaitState state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Coroutine::promise_type> h);
    void await_resume() const noexcept {}
};
} // namespace detail

// Resumes in the next frame.
detail::WaitAwaiter NextFrame();
// Resumes after `seconds` of scaled game time (at the earliest in the next frame).
detail::WaitAwaiter WaitForSeconds(float seconds);
// Resumes after `seconds` of real time, ignoring the time scale.
detail::WaitAwaiter WaitForSecondsRealtime(float seconds);
// Resumes in the first frame (from the next one on) where condition() is true.
detail::WaitAwaiter WaitUntil(std::function<bool()> condition);
detail::WaitAwaiter WaitWhile(std::function<bool()> condition);
// Resumes at the end of this frame, after drawing and before destruction.
detail::WaitAwaiter WaitForEndOfFrame();

// Identifies a started routine for StopCoroutine; 0 = none.
using CoroutineId = std::uint64_t;

} // namespace engine
