#pragma once
// The tween engine: animates a value from a start to an end over a duration with an easing curve.
// Frame thread only.
//
//   auto& tweens = TweenManager::Of(scene);
//   tweens.To([&] { return _alpha; }, [&](float a) { _alpha = a; }, 0.0f, 0.3f)
//       .SetEase(Ease::InCubic).SetDelay(1).OnComplete([this] { Hide(); });
//
// Model:
// - A tween reads its start value through its getter once, when it starts (after its delay), and
//   writes every intermediate value through its setter on every update. Units: seconds.
// - Loops: a count (1 = play once) or endless (-1); Restart jumps back to the start, Yoyo plays
//   back and forth (2 loops Yoyo = there and back once).
// - Sequences place tweens, intervals and callbacks on one timeline; they loop like tweens.
// - A tween with a target (SetTarget, set by every shortcut builder) stops silently once its target
//   reads as absent through its handle: none of its callbacks runs again (OnKill included), so
//   callbacks may touch the target freely. KillTweensOf kills every tween on a target.
// - Clocks: scaled game time (default), real time ignoring the time scale, or manual
//   (advanced only by TweenManager::ManualUpdate).
// - Tweens die when they complete (unless SetAutoKill(false)) or are killed; a Tween handle of a dead
//   tween reads as inactive and every call on it does nothing (safe to keep and call at any time).
// - Tweens created during an update (in a callback) are first advanced by the next update; kills
//   and changes during an update are safe, removal happens after the walk.
// - A callback must not replace itself (e.g. OnUpdate inside the update callback) while running.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/tween/Ease.h"

namespace engine {

enum class LoopType : unsigned char { Restart, Yoyo };

// Characters shown in place of the not yet revealed part of a text tween.
enum class ScrambleMode : unsigned char { None, All, Uppercase, Lowercase, Numerals, Custom };

class TweenManager;
class Sequence;

namespace detail {

struct TweenRef {
    std::uint32_t manager = 0; // 0 = null
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
};

// Start information a value plugin receives when its tween starts.
struct TweenStart {
    bool relative = false; // end = start + end
    bool fixed = false;    // start and end were set by ChangeValues: do not read the getter
};

// Type-erased value plugin stored inside the tween (no allocation when it fits).
struct TweenOps {
    virtual ~TweenOps() = default;
    // Reads the start value; returns the distance start -> end (units, or degrees for rotations) for
    // speed-based durations.
    virtual float Start(const TweenStart& start) = 0;
    // Writes the value at eased progress p (0 = start, 1 = end; may overshoot), rounded to whole
    // units when snapping.
    virtual void Apply(float p, bool snapping) = 0;
};

template <class T> struct ValueTraits {
    static T Lerp(const T& a, const T& b, float p) { return a + (b - a) * p; }
    static T Add(const T& a, const T& b) { return a + b; }
    static float Distance(const T& a, const T& b) { return glm::length(b - a); }
    static T Snap(const T& v) { return glm::round(v); }
};
template <> struct ValueTraits<float> {
    static float Lerp(float a, float b, float p) { return a + (b - a) * p; }
    static float Add(float a, float b) { return a + b; }
    static float Distance(float a, float b) { return std::fabs(b - a); }
    static float Snap(float v) { return std::round(v); }
};
template <> struct ValueTraits<int> {
    static int Lerp(int a, int b, float p) {
        return static_cast<int>(std::lround(static_cast<double>(a) + (static_cast<double>(b) - a) * p));
    }
    static int Add(int a, int b) { return a + b; }
    static float Distance(int a, int b) { return std::fabs(static_cast<float>(b) - static_cast<float>(a)); }
    static int Snap(int v) { return v; }
};
template <> struct ValueTraits<Quaternion> {
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float p) {
        return SlerpUnclamped(a, b, p);
    }
    static Quaternion Add(const Quaternion& a, const Quaternion& b) { return b * a; } // b applied after a
    static float Distance(const Quaternion& a, const Quaternion& b) { return Angle(a, b); }
    static Quaternion Snap(const Quaternion& v) { return v; }
};
template <> struct ValueTraits<Color> {
    static Color Lerp(const Color& a, const Color& b, float p) { return LerpUnclamped(a, b, p); }
    static Color Add(const Color& a, const Color& b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
    static float Distance(const Color& a, const Color& b) {
        return glm::length(glm::vec4(b.r - a.r, b.g - a.g, b.b - a.b, b.a - a.a));
    }
    static Color Snap(const Color& v) { return v; }
};

// Start and end of a value tween (before the start, `end` holds the end as given; a relative tween
// adds the start to it when it starts). ChangeValues reaches them through this type.
template <class T> struct ValueOps : TweenOps {
    T start{}, end{};
    T At(float p, bool snapping) const {
        T v = ValueTraits<T>::Lerp(start, end, p);
        return snapping ? ValueTraits<T>::Snap(v) : v;
    }
    float Begin(const T& from, const TweenStart& s) {
        if (!s.fixed) {
            start = from;
            if (s.relative) end = ValueTraits<T>::Add(from, end);
        }
        return ValueTraits<T>::Distance(start, end);
    }
};

template <class T, class G, class S> struct GetSetOps final : ValueOps<T> {
    G get;
    S set;
    GetSetOps(G g, S s, const T& endValue) : get(std::move(g)), set(std::move(s)) { this->end = endValue; }
    float Start(const TweenStart& s) override {
        return this->Begin(s.fixed ? this->start : static_cast<T>(get()), s);
    }
    void Apply(float p, bool snapping) override { set(this->At(p, snapping)); }
};

// Options of a text tween.
struct TextOptions {
    bool richText = true; // markup tags (<b>, <color=#f00>, ...) are copied whole, never revealed
    ScrambleMode scramble = ScrambleMode::None;
    std::string scrambleChars; // for ScrambleMode::Custom
};

// The text shown at progress p when `to` replaces `from` character by character (UTF-8 aware).
// `random` draws scramble characters (any integer source).
std::string RevealText(const std::string& from, const std::string& to, float p, const TextOptions& options,
                       std::uint32_t (*random)(void*), void* randomState);

} // namespace detail

// Handle operations shared by Tween and Sequence. Every setter returns the handle for chaining.
template <class Self> class TweenApi {
public:
    // Exists and has not been killed (a completed tween with auto-kill off is still active).
    bool IsActive() const;
    bool IsPlaying() const; // active, started or waiting its delay, not paused, not complete
    bool IsComplete() const;
    // Whole length without the delay (endless loops: infinity), seconds.
    float Duration(bool includeLoops = true) const;
    float Elapsed() const; // seconds played since the delay ended, loops included
    int CompletedLoops() const;

    Self& SetEase(Ease ease, float overshootOrAmplitude = DefaultOvershoot, float period = 0);
    Self& SetDelay(float seconds);
    // loops: 1 = once, -1 = endless.
    Self& SetLoops(int loops, LoopType type = LoopType::Restart);
    // The duration given becomes a speed (units, or degrees for rotations, per second).
    Self& SetSpeedBased(bool speedBased = true);
    Self& SetRelative(bool relative = true);      // end value = start value + end value
    Self& SetSnapping(bool snapping = true);      // round values to whole units
    Self& SetIgnoreTimeScale(bool ignore = true); // advance by real time
    Self& SetManualUpdate(bool manual = true);    // advance only through TweenManager::ManualUpdate
    Self& SetTimeScale(float scale);              // this tween's own speed factor
    Self& SetAutoKill(bool autoKill);             // false: stays alive after completing (Restart)
    Self& SetTarget(const Object* target);        // absent target -> the tween stops
    Self& SetTarget(ObjectId target);

    Self& OnStart(std::function<void()> callback);        // when its delay ends (once)
    Self& OnUpdate(std::function<void()> callback);       // after every value write
    Self& OnStepComplete(std::function<void()> callback); // at the end of every loop
    Self& OnComplete(std::function<void()> callback);     // when it reaches its end
    Self& OnKill(std::function<void()> callback);         // when it dies, however

    void Kill(bool complete = false);
    void Complete(); // jumps to the end (endless: the end of the current loop) with its callbacks
    void Pause();
    void Play();
    void Restart(bool includeDelay = true);

    // Replaces start and end (and the duration when >= 0) of a value tween of type T; false when the
    // tween is dead or animates another type. Call Restart to play it again.
    template <class T> bool ChangeValues(const T& start, const T& end, float duration = -1);

    explicit operator bool() const { return IsActive(); }
    const detail::TweenRef& Ref() const { return _ref; }

protected:
    TweenApi() = default;
    explicit TweenApi(detail::TweenRef ref) : _ref(ref) {}
    Self& self() { return static_cast<Self&>(*this); }
    detail::TweenRef _ref;
};

// Handle of a running value tween, delayed call or sequence (copyable, 12 bytes).
class Tween : public TweenApi<Tween> {
public:
    Tween() = default;
    explicit Tween(detail::TweenRef ref) : TweenApi(ref) {}
    Tween(const Sequence& sequence);
};

// Handle of a sequence. Build it before its first update: later additions are refused (logged).
class Sequence : public TweenApi<Sequence> {
public:
    Sequence() = default;
    explicit Sequence(detail::TweenRef ref) : TweenApi(ref) {}

    // After everything already placed. The tween must not be running or nested elsewhere; its delay
    // counts as part of its length and endless loops play once.
    Sequence& Append(const Tween& tween);
    // At the start of the last appended item.
    Sequence& Join(const Tween& tween);
    Sequence& Insert(float atSeconds, const Tween& tween);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds); // shifts everything already placed
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(float atSeconds, std::function<void()> callback);
};

inline Tween::Tween(const Sequence& sequence) : TweenApi(sequence.Ref()) {}

// Per-scene tween service, added where the scene is built (scene.AddService<TweenManager>()); it
// hooks itself into the frame at FramePhase::Tweens (scaled time: Time::DeltaTime(), real time:
// Time::UnscaledDeltaTime()). A manager made with the default constructor is advanced by hand (benchmarks,
// tools).
class TweenManager : public SceneService {
public:
    TweenManager();
    explicit TweenManager(Scene& scene);
    ~TweenManager() override;
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // The manager of a scene (a required service: asserted to exist).
    static TweenManager& Of(Scene& scene) { return scene.Service<TweenManager>(); }
    // The manager of the scene whose frame runs (Scene::Current()); without a current scene, a
    // detached manager that nothing advances (an error is logged once).
    static TweenManager& Current();

    // Library-wide default easing of new tweens (sequences default to Linear). Initially OutQuad.
    static Ease DefaultEase();
    static void SetDefaultEase(Ease ease);

    // ---- builders ----
    template <class T, class G, class S> Tween To(G getter, S setter, const T& end, float duration) {
        using Ops = detail::GetSetOps<T, std::decay_t<G>, std::decay_t<S>>;
        return Create<Ops>(duration, std::move(getter), std::move(setter), end);
    }
    // A tween whose value plugin is given (text, look-at and other custom plugins).
    template <class Ops, class... A> Tween Create(float duration, A&&... args) {
        std::uint32_t index = 0;
        void* storage = Allocate(sizeof(Ops), alignof(Ops), index);
        detail::TweenOps* ops = new (storage) Ops(std::forward<A>(args)...);
        return Tween(Finish(index, ops, duration));
    }
    // Text revealed character by character from the getter's text to `end`.
    Tween ToText(std::function<std::string()> getter, std::function<void(const std::string&)> setter,
                 std::string end, float duration, detail::TextOptions options = {});
    // Calls `callback` once after `delay` seconds (scaled or real time).
    Tween DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale = false);
    // The same, owned by `owner` (its target): if the owner is destroyed first, the call never runs.
    // Use this form whenever the callback touches a scene object.
    Tween DelayedCall(float delay, std::function<void()> callback, const Object* owner,
                      bool ignoreTimeScale = false);
    Sequence CreateSequence();

    // Makes room for `count` tweens at once (a level load, not mid-play), so creating them later
    // allocates nothing.
    void Reserve(std::size_t count);

    // ---- control ----
    // Kills every tween (nested ones included) whose target is `target`; returns how many.
    int KillTweensOf(ObjectId target, bool complete = false);
    int KillTweensOf(const Object& target, bool complete = false) {
        return KillTweensOf(target.Id(), complete);
    }
    void KillAll();
    int ActiveCount() const; // live top-level tweens and sequences

    // Advances tweens on the scaled and real-time clocks (the frame hook calls this).
    void Update(float scaledDelta, float unscaledDelta);
    // Advances the manually updated tweens (scaled delta, or real delta for those ignoring time scale).
    void ManualUpdate(float scaledDelta, float unscaledDelta);

    // ---- used by the handles ----
    struct Slot;
    Slot* Resolve(const detail::TweenRef& ref) const;
    static TweenManager* FromRef(const detail::TweenRef& ref);
    std::uint32_t Serial() const { return _serial; }
    detail::TweenOps* OpsOf(const detail::TweenRef& ref) const;

private:
    struct Chunk;
    struct SequenceData;
    friend struct TweenAccess;
    friend struct SequenceBuilder;

    void* Allocate(std::size_t size, std::size_t align, std::uint32_t& index);
    void AddChunks(std::size_t count); // at least count more chunks of slots
    detail::TweenRef Finish(std::uint32_t index, detail::TweenOps* ops, float duration);
    Slot& At(std::uint32_t index) const;
    void Walk(bool manual, float scaledDelta, float unscaledDelta);
    void Advance(Slot& s, float delta);
    bool StepInsideLoop(Slot& s, float local);
    void Begin(Slot& s);
    void RenderTo(Slot& s, double t);
    void RenderContent(Slot& s, int pass, double position);
    void RenderSequence(Slot& s, int pass, double local);
    void BeginPass(Slot& s, int pass);
    void RenderChild(std::uint32_t index, double time);
    void CompleteSlot(Slot& s);
    void KillSlot(Slot& s, bool complete);
    void RestartSlot(Slot& s, bool includeDelay);
    void Release(Slot& s);
    void Flush();
    bool TargetGone(const Slot& s) const;
    void DropSlot(Slot& s);
    void ClearCallbacks(Slot& s);
    void Fire(const Slot& s, int which);

    std::uint32_t _serial = 0;
    Scene* _scene = nullptr;
    Scene::HookId _hook = 0;
    std::vector<std::unique_ptr<Chunk>> _chunks;
    std::vector<void*> _blocks; // the slots' memory, a few chunks each
    std::vector<std::uint32_t> _free;
    std::vector<std::uint32_t> _active; // top-level tweens in creation order
    std::vector<std::uint32_t> _killed; // released after the walk
    std::uint32_t _count = 0;           // slots in use or ever made
    int _walking = 0;
    bool _activeDirty = false;
    std::uint32_t _random = 0x9e3779b9u; // scramble characters (not the engine's random)

    static std::uint32_t NextRandom(void* state);
};

// ---- handle operations (thin forwards, defined in TweenManager.cpp) ----
namespace detail {
bool TweenIsActive(const TweenRef& r);
bool TweenIsPlaying(const TweenRef& r);
bool TweenIsComplete(const TweenRef& r);
float TweenDuration(const TweenRef& r, bool includeLoops);
float TweenElapsed(const TweenRef& r);
int TweenCompletedLoops(const TweenRef& r);
void TweenSetEase(const TweenRef& r, Ease ease, float overshoot, float period);
void TweenSetDelay(const TweenRef& r, float seconds);
void TweenSetLoops(const TweenRef& r, int loops, LoopType type);
enum class TweenFlag { SpeedBased, Relative, Snapping, IgnoreTimeScale, Manual, AutoKill };
void TweenSetFlag(const TweenRef& r, TweenFlag flag, bool on);
void TweenSetTimeScale(const TweenRef& r, float scale);
void TweenSetTarget(const TweenRef& r, ObjectId target);
enum class TweenCallback { Start, Update, StepComplete, Complete, Kill };
void TweenSetCallback(const TweenRef& r, TweenCallback which, std::function<void()> fn);
void TweenKill(const TweenRef& r, bool complete);
void TweenComplete(const TweenRef& r);
void TweenPause(const TweenRef& r, bool paused);
void TweenRestart(const TweenRef& r, bool includeDelay);
TweenOps* TweenOpsOf(const TweenRef& r);
void TweenSetDuration(const TweenRef& r, float duration);
void TweenSetFixedValues(const TweenRef& r);
} // namespace detail

template <class S> bool TweenApi<S>::IsActive() const {
    return detail::TweenIsActive(_ref);
}
template <class S> bool TweenApi<S>::IsPlaying() const {
    return detail::TweenIsPlaying(_ref);
}
template <class S> bool TweenApi<S>::IsComplete() const {
    return detail::TweenIsComplete(_ref);
}
template <class S> float TweenApi<S>::Duration(bool l) const {
    return detail::TweenDuration(_ref, l);
}
template <class S> float TweenApi<S>::Elapsed() const {
    return detail::TweenElapsed(_ref);
}
template <class S> int TweenApi<S>::CompletedLoops() const {
    return detail::TweenCompletedLoops(_ref);
}
template <class S> S& TweenApi<S>::SetEase(Ease e, float o, float p) {
    detail::TweenSetEase(_ref, e, o, p);
    return self();
}
template <class S> S& TweenApi<S>::SetDelay(float s) {
    detail::TweenSetDelay(_ref, s);
    return self();
}
template <class S> S& TweenApi<S>::SetLoops(int n, LoopType t) {
    detail::TweenSetLoops(_ref, n, t);
    return self();
}
template <class S> S& TweenApi<S>::SetSpeedBased(bool on) {
    detail::TweenSetFlag(_ref, detail::TweenFlag::SpeedBased, on);
    return self();
}
template <class S> S& TweenApi<S>::SetRelative(bool on) {
    detail::TweenSetFlag(_ref, detail::TweenFlag::Relative, on);
    return self();
}
template <class S> S& TweenApi<S>::SetSnapping(bool on) {
    detail::TweenSetFlag(_ref, detail::TweenFlag::Snapping, on);
    return self();
}
template <class S> S& TweenApi<S>::SetIgnoreTimeScale(bool on) {
    detail::TweenSetFlag(_ref, detail::TweenFlag::IgnoreTimeScale, on);
    return self();
}
template <class S> S& TweenApi<S>::SetManualUpdate(bool on) {
    detail::TweenSetFlag(_ref, detail::TweenFlag::Manual, on);
    return self();
}
template <class S> S& TweenApi<S>::SetAutoKill(bool on) {
    detail::TweenSetFlag(_ref, detail::TweenFlag::AutoKill, on);
    return self();
}
template <class S> S& TweenApi<S>::SetTimeScale(float k) {
    detail::TweenSetTimeScale(_ref, k);
    return self();
}
template <class S> S& TweenApi<S>::SetTarget(const Object* t) {
    detail::TweenSetTarget(_ref, t ? t->Id() : ObjectId{});
    return self();
}
template <class S> S& TweenApi<S>::SetTarget(ObjectId t) {
    detail::TweenSetTarget(_ref, t);
    return self();
}
template <class S> S& TweenApi<S>::OnStart(std::function<void()> f) {
    detail::TweenSetCallback(_ref, detail::TweenCallback::Start, std::move(f));
    return self();
}
template <class S> S& TweenApi<S>::OnUpdate(std::function<void()> f) {
    detail::TweenSetCallback(_ref, detail::TweenCallback::Update, std::move(f));
    return self();
}
template <class S> S& TweenApi<S>::OnStepComplete(std::function<void()> f) {
    detail::TweenSetCallback(_ref, detail::TweenCallback::StepComplete, std::move(f));
    return self();
}
template <class S> S& TweenApi<S>::OnComplete(std::function<void()> f) {
    detail::TweenSetCallback(_ref, detail::TweenCallback::Complete, std::move(f));
    return self();
}
template <class S> S& TweenApi<S>::OnKill(std::function<void()> f) {
    detail::TweenSetCallback(_ref, detail::TweenCallback::Kill, std::move(f));
    return self();
}
template <class S> void TweenApi<S>::Kill(bool complete) {
    detail::TweenKill(_ref, complete);
}
template <class S> void TweenApi<S>::Complete() {
    detail::TweenComplete(_ref);
}
template <class S> void TweenApi<S>::Pause() {
    detail::TweenPause(_ref, true);
}
template <class S> void TweenApi<S>::Play() {
    detail::TweenPause(_ref, false);
}
template <class S> void TweenApi<S>::Restart(bool d) {
    detail::TweenRestart(_ref, d);
}
template <class S>
template <class T>
bool TweenApi<S>::ChangeValues(const T& start, const T& end, float duration) {
    auto* ops = dynamic_cast<detail::ValueOps<T>*>(detail::TweenOpsOf(_ref));
    if (!ops) return false;
    ops->start = start;
    ops->end = end;
    detail::TweenSetFixedValues(_ref);
    if (duration >= 0) detail::TweenSetDuration(_ref, duration);
    return true;
}

} // namespace engine
