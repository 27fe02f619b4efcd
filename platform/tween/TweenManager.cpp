/*
 * Plays value tweens, delayed calls and sequences held in recycled slots, which handles address by
 * manager serial, slot index and generation. Walk advances the unnested tweens: a step first uses
 * up the delay, then Begin reads the start values, then RenderTo turns elapsed time into a loop
 * and a position and hands the eased fraction to the value plugin. A sequence does the same with
 * its own time and passes it on to its children through RenderChild. User callbacks can run in the
 * middle of this, so a kill only marks and queues a slot, and Flush releases it once no walk is in
 * progress. The free functions and Sequence methods at the end find slots through TweenAccess,
 * where a stale handle yields null and the call has no effect.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/tween/Tween.h"

namespace engine {

namespace {

// The low 10 bits of a slot index pick the slot and the rest pick the chunk: index 2500 is slot
// 452 of chunk 2.
constexpr std::uint32_t ChunkBits = 10;
constexpr std::uint32_t ChunkSize = 1u << ChunkBits;
constexpr std::size_t InlineBytes = 96; // fits a value plugin with two small lambdas
constexpr std::align_val_t HeapAlign{16};

// Entries are set to null but not erased when a manager dies, so a serial is not given out twice
// and a handle to a dead manager resolves to null instead of to a newer one.
std::vector<TweenManager*>& Registry() {
    static std::vector<TweenManager*> managers(1, nullptr); // serial 0 = null
    return managers;
}

Ease g_defaultEase = Ease::OutQuad;

// These are positions in a slot's callback array. TweenSetCallback casts a TweenCallback straight
// to such a position, so the two enums have to keep the same order.
enum CallbackIndex { CbStart, CbUpdate, CbStep, CbComplete, CbKill, CbCount };

} // namespace

// The timeline of one sequence. Items are collected in any order while it is built, and Begin
// sorts them by start time.
struct TweenManager::SequenceData {
    struct Item {
        // Seconds on the sequence's own timeline. The end covers the child's delay and loops; for
        // a callback it equals the start.
        double start = 0, end = 0;
        std::uint32_t child = 0; // slot index + 1; 0 = a callback
        std::function<void()> callback;
        bool done = false; // reached in the current forward pass
    };
    std::vector<Item> items;
    // Start of the tween placed last, which is where Join puts the next one. Callbacks and
    // appended intervals leave it alone.
    double lastStart = 0;
    double position = 0; // last rendered time inside the pass
};

// 192 bytes, three cache lines. The walk of a running float tween touches the first line only: the
// hot state and, right after it, the value plugin (a float plugin with two one-pointer lambdas fits).
struct alignas(64) TweenManager::Slot {
    float passTime = 0; // seconds into the current loop
    float duration = 0; // one loop (a speed until the start of a speed-based tween)
    float timeScale = 1;
    // A negative loops value means endless; pass is the zero-based loop being played, so odd
    // passes are the backward ones under Yoyo.
    int loops = 1, pass = 0;
    ObjectId target;
    Ease ease = Ease::OutQuad;
    LoopType loopType = LoopType::Restart;
    // A killed slot stays used until Release, so that references to it held further up the call
    // stack remain valid.
    bool used : 1 = false, killed : 1 = false, paused : 1 = false, complete : 1 = false;
    // A nested slot is skipped by Walk because its sequence supplies its time.
    bool manual : 1 = false, ignoreTimeScale : 1 = false, nested : 1 = false, delayDone : 1 = false;
    // hasCallbacks lets Fire return without touching the chunk's callback array. isSequence,
    // hasOps and heapOps together tell which union member below is in use.
    bool started : 1 = false, hasCallbacks : 1 = false, isSequence : 1 = false, heapOps : 1 = false;
    bool hasOps : 1 = false, snapping : 1 = false, fixedValues : 1 = false;
    // The value plugin in place, or the sequence's items, or a plugin too big to fit (on the heap).
    union {
        alignas(16) unsigned char storage[InlineBytes];
        SequenceData* seq;
        detail::TweenOps* heapOps_;
    };
    // Colder state.
    double passStart = 0; // elapsed time at which the current loop began
    float overshoot = DefaultOvershoot, period = 0;
    float delay = 0, delayElapsed = 0;
    // Compared with the generation in a handle, and raised at each release, so handles to the
    // slot's previous tween stop matching.
    std::uint32_t generation = 1;
    std::uint32_t parent = 0; // sequence slot index + 1
    std::uint32_t index = 0;
    bool autoKill = true, speedBased = false, relative = false;
    Slot() : storage{} {}

    detail::TweenOps* Ops() const {
        if (!hasOps) return nullptr;
        if (heapOps) return heapOps_;
        // The plugin was constructed at the start of the storage; its TweenOps base sits at offset 0
        // (single inheritance from a polymorphic root).
        return std::launder(reinterpret_cast<detail::TweenOps*>(const_cast<unsigned char*>(storage)));
    }
    // The loop's start is a double and the time inside the loop a small float, so a tween that has
    // looped for hours still advances by short frame steps without losing them to rounding.
    double Elapsed() const { return passStart + passTime; }
};
static_assert(sizeof(TweenManager::Slot) == 192, "keep the tween slot at three cache lines");
static_assert(std::is_trivially_destructible_v<TweenManager::Slot>, "slots in blocks are never destroyed");
static_assert(offsetof(TweenManager::Slot, storage) == 32,
              "the plugin follows the hot state on the first line");

struct TweenManager::Chunk {
    Slot* slots = nullptr; // ChunkSize slots inside one of the manager's blocks, built as they come into use
    using Callbacks = std::function<void()>[CbCount];
    // Callbacks live outside the slot to keep it at its fixed size; the same index inside the
    // chunk finds them.
    std::unique_ptr<Callbacks[]> callbacks; // made when a slot of the chunk first gets a callback
};

namespace {

// Slot storage comes in blocks of whole chunks, each block twice the size of the last (up to 32
// chunks, 6 MB), aligned to 2 MB and offered to the kernel for huge pages: 64,000 tweens then fault
// in a handful of pages instead of three thousand, and no slot is written before it is used.
constexpr std::size_t HugePage = std::size_t{2} << 20;
constexpr std::size_t MaxChunksPerBlock = 32;

void* AllocateBlock(std::size_t bytes) {
    // aligned_alloc expects a size that is a multiple of the alignment. One chunk is 1024 * 192 =
    // 196,608 bytes and is rounded up to 2 MB.
    const std::size_t size = (bytes + HugePage - 1) / HugePage * HugePage;
    void* block = std::aligned_alloc(HugePage, size);
    if (!block) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(block, size, MADV_HUGEPAGE); // a hint: without huge pages the block works the same
#endif
    return block;
}

} // namespace

// ---------------------------------------------------------------- lifetime

TweenManager::TweenManager() {
    // The entry goes in first and the serial is its position, so the first manager gets serial 1
    // and 0 stays free for null handles.
    Registry().push_back(this);
    _serial = static_cast<std::uint32_t>(Registry().size() - 1);
}

// The hook captures this, so the destructor has to remove it from the scene.
TweenManager::TweenManager(Scene& scene) : TweenManager() {
    _scene = &scene;
    _hook =
        scene.AddHook(FramePhase::Tweens, [this] { Update(Time::DeltaTime(), Time::UnscaledDeltaTime()); });
}

TweenManager::~TweenManager() {
    if (_scene) _scene->RemoveHook(_hook);
    // Cleared before the slots are released: destructors of captured state may use tween handles,
    // and these must no longer find a manager that is being taken apart.
    Registry()[_serial] = nullptr;
    // Only the first _count slots were ever constructed; the memory after them is raw and must not
    // be read.
    for (std::uint32_t i = 0; i < _count; ++i)
        if (At(i).used) Release(At(i));
    _chunks.clear(); // slots need no destruction (plugins and sequences were released above)
    for (void* block : _blocks)
        std::free(block);
}

// Slots stay where they are when storage grows, since blocks are added and not moved. Code that
// holds a Slot reference across a callback relies on this, because the callback may create tweens.
void TweenManager::AddChunks(std::size_t count) {
    while (count > 0) {
        // A block holds at least as many chunks as exist already, up to the limit. Growing by one
        // chunk at a time gives blocks of 1, 1, 2, 4, 8, 16, 32 and then 32 chunks again.
        const std::size_t n =
            std::min(std::max(count, std::min(_chunks.size(), MaxChunksPerBlock)), MaxChunksPerBlock);
        auto* slots = static_cast<Slot*>(AllocateBlock(n * ChunkSize * sizeof(Slot)));
        _blocks.push_back(slots);
        for (std::size_t i = 0; i < n; ++i) {
            auto chunk = std::make_unique<Chunk>();
            chunk->slots = slots + i * ChunkSize;
            _chunks.push_back(std::move(chunk));
        }
        // A block can hold more than was asked for; the min keeps the unsigned count from wrapping
        // below zero.
        count -= std::min(count, n);
    }
}

TweenManager& TweenManager::Current() {
    if (Scene* scene = Scene::Current()) return Of(*scene);
    // Its constructor finishes building the Registry list before this object is complete, so at
    // exit the list is destroyed later and the destructor can still write to it.
    static TweenManager detached;
    static bool warned = false;
    if (!warned) {
        warned = true;
        Log::Error("Tweens created without a running scene never play: create them from a component or set "
                   "Scene::SetCurrent");
    }
    return detached;
}

Ease TweenManager::DefaultEase() {
    return g_defaultEase;
}
void TweenManager::SetDefaultEase(Ease ease) {
    // Unset is replaced so that the default stays a real equation. Finish copies the default into
    // a slot, so tweens that already exist keep their ease.
    g_defaultEase = ease == Ease::Unset ? Ease::OutQuad : ease;
}

TweenManager* TweenManager::FromRef(const detail::TweenRef& ref) {
    const auto& r = Registry();
    return ref.manager < r.size() ? r[ref.manager] : nullptr;
}

TweenManager::Slot& TweenManager::At(std::uint32_t index) const {
    return _chunks[index >> ChunkBits]->slots[index & (ChunkSize - 1)];
}

// Returns the slot only if it still holds the handle's tween: a handle with generation 1 fails
// once the slot has been released and carries 2. A killed but unreleased slot is still returned,
// so callers check killed themselves.
TweenManager::Slot* TweenManager::Resolve(const detail::TweenRef& ref) const {
    if (ref.manager != _serial || ref.index >= _count) return nullptr;
    Slot& s = At(ref.index);
    return s.used && s.generation == ref.generation ? &s : nullptr;
}

detail::TweenOps* TweenManager::OpsOf(const detail::TweenRef& ref) const {
    Slot* s = Resolve(ref);
    // A killed tween's plugin still exists until Flush, but it is reported as null so that nobody
    // configures it any more.
    return s && !s->killed ? s->Ops() : nullptr;
}

// ---------------------------------------------------------------- creation

void TweenManager::Reserve(std::size_t count) {
    // Rounds up to whole chunks: 1500 tweens need (1500 + 1023) / 1024 = 2.
    const std::size_t chunks = (count + ChunkSize - 1) / ChunkSize;
    if (chunks > _chunks.size()) AddChunks(chunks - _chunks.size());
    _active.reserve(count);
    _free.reserve(count);
    _killed.reserve(count);
}

// First half of creating a tween: picks a slot and returns the memory for its plugin. The slot is
// not marked used and is not walked until Finish is called with the same index.
void* TweenManager::Allocate(std::size_t size, std::size_t align, std::uint32_t& index) {
    if (!_free.empty()) {
        // The slot freed last is taken first, as its memory is the likeliest to be in the cache
        // still.
        index = _free.back();
        _free.pop_back();
    } else {
        index = _count++;
        if ((index >> ChunkBits) >= _chunks.size()) AddChunks(1);
        // A recycled slot must skip this, since it would set the generation back to 1 and could
        // make old handles match again.
        new (&At(index)) Slot(); // first use of this slot's memory
    }
    Slot& s = At(index);
    s.index = index;
    if (size <= InlineBytes && align <= 16) {
        s.heapOps = false;
        return s.storage;
    }
    s.heapOps = true;
    // Release has to free this with the same alignment argument.
    return ::operator new(size, HeapAlign);
}

// Second half of creating a tween: resets what the slot's last tween left behind, lists the slot
// for the walk and returns its handle. The generation is kept as it is, and heapOps too, because
// Allocate has just set it.
detail::TweenRef TweenManager::Finish(std::uint32_t index, detail::TweenOps* ops, float duration) {
    Slot& s = At(index);
    s.passTime = 0;
    // A negative duration becomes 0, and such a tween finishes on its first step after the delay.
    s.duration = std::max(0.0f, duration);
    s.delay = s.delayElapsed = 0;
    s.timeScale = 1;
    s.overshoot = DefaultOvershoot;
    s.period = 0;
    s.loops = 1;
    s.pass = 0;
    s.passStart = 0;
    s.hasOps = ops != nullptr;
    if (s.heapOps)
        s.heapOps_ = ops;
    else if (ops && static_cast<void*>(ops) != static_cast<void*>(s.storage))
        std::abort(); // see Slot::Ops
    s.target = {};
    s.parent = 0;
    s.ease = g_defaultEase;
    s.loopType = LoopType::Restart;
    s.used = true;
    s.killed = s.paused = s.started = s.delayDone = s.complete = s.nested = false;
    s.autoKill = true;
    s.speedBased = s.relative = s.snapping = s.ignoreTimeScale = s.manual = s.isSequence = s.hasCallbacks =
        false;
    s.fixedValues = false;
    _active.push_back(index);
    return {_serial, index, s.generation};
}

// A tween with no plugin and no duration. When the delay has passed, RenderTo finds it finished at
// once and CompleteSlot fires the callback, then the automatic kill frees it.
Tween TweenManager::DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale) {
    std::uint32_t index = 0;
    Allocate(0, 1, index);
    Tween t(Finish(index, nullptr, 0));
    t.SetDelay(delay).SetIgnoreTimeScale(ignoreTimeScale).OnComplete(std::move(callback));
    return t;
}

Tween TweenManager::DelayedCall(float delay, std::function<void()> callback, const Object* owner,
                                bool ignoreTimeScale) {
    // With a target set, Advance drops the call if the owner is gone, so the callback does not run
    // on a dead object.
    return DelayedCall(delay, std::move(callback), ignoreTimeScale).SetTarget(owner);
}

Sequence TweenManager::CreateSequence() {
    std::uint32_t index = 0;
    Allocate(0, 1, index);
    const detail::TweenRef ref = Finish(index, nullptr, 0);
    Slot& s = At(index);
    s.isSequence = true;
    // The ease of a sequence bends the time its children see, so the library default would speed
    // up and slow down the whole timeline.
    s.ease = Ease::Linear;
    // Owned by the slot and deleted in Release. The union holds this pointer because a sequence
    // has no plugin.
    s.seq = new SequenceData();
    return Sequence(ref);
}

// ---------------------------------------------------------------- updating

void TweenManager::Update(float scaledDelta, float unscaledDelta) {
    Walk(false, scaledDelta, unscaledDelta);
}
void TweenManager::ManualUpdate(float scaledDelta, float unscaledDelta) {
    // The manual flag decides which of the two updates moves a tween, so calling both in one frame
    // advances none of them twice.
    Walk(true, scaledDelta, unscaledDelta);
}

namespace {
// Only Back and Elastic read the overshoot and period (kept off the hot cache line).
// The most used equations are inlined here (the library default among them).
inline float EaseAt(const TweenManager::Slot& s, float t) {
    switch (s.ease) {
    case Ease::Linear:
        return t;
    case Ease::OutQuad:
        // At t = 0.5 this gives 0.5 * 1.5 = 0.75.
        return t * (2 - t);
    case Ease::InQuad:
        return t * t;
    default:
        break;
    }
    // Relies on the Elastic and Back eases standing together in the enum, from InElastic to
    // InOutBack.
    if (s.ease >= Ease::InElastic && s.ease <= Ease::InOutBack)
        return Evaluate(s.ease, t, s.overshoot, s.period);
    return Evaluate(s.ease, t);
}
} // namespace

// A running value tween whose new loop time `local` is still inside the loop: writes the value and
// returns true; false leaves everything to the full path.
inline bool TweenManager::StepInsideLoop(Slot& s, float local) {
    // Written as a negated comparison so that a time that is not a number also goes to the full
    // path.
    if (!(local < s.duration)) return false;
    s.passTime = local;
    float fraction = local / s.duration;
    // Odd passes run backwards: a quarter of the way into pass 1 shows the value at 0.75.
    if (s.loopType == LoopType::Yoyo && (s.pass & 1)) fraction = 1 - fraction;
    s.Ops()->Apply(EaseAt(s, fraction), s.snapping);
    if (s.hasCallbacks) Fire(s, CbUpdate);
    return true;
}

// Moves one unnested tween by a frame's delta. The target is checked before anything is applied,
// because the setter or a callback may use it.
inline void TweenManager::Advance(Slot& s, float delta) {
    if (s.paused || s.complete) return;
    if (s.target.index != 0 && TargetGone(s)) return DropSlot(s);
    // Fast path: a running value tween inside one of its loops.
    if (s.delayDone && s.hasOps && !s.isSequence && s.duration > 0) {
        const float local = s.passTime + delta * s.timeScale;
        if (StepInsideLoop(s, local)) return;
        // The loop's end was reached, so the full path sorts out loops and completion. A passTime
        // of 0.9 plus 0.2 in a loop of one second arrives as passStart + 1.1.
        return RenderTo(s, s.passStart + static_cast<double>(local));
    }
    // The tween's own time scale stretches its delay as well as its playing time.
    delta *= s.timeScale;
    if (!s.delayDone) {
        s.delayElapsed += delta;
        if (s.delayElapsed < s.delay) return;
        // The part of the frame beyond the delay goes to the tween. With a delay of 0.5, 0.48
        // already elapsed and a step of 0.05, it starts 0.03 seconds in.
        delta = s.delayElapsed - s.delay;
        s.delayElapsed = s.delay;
        s.delayDone = true;
    }
    if (!s.started) {
        Begin(s);
        // The start callback may have killed the tween.
        if (s.killed) return;
    }
    RenderTo(s, s.Elapsed() + static_cast<double>(delta));
}

// While _walking is raised, Flush does nothing, so slots killed by callbacks keep their memory
// until the end of the walk. It is a counter because a callback may start another walk.
void TweenManager::Walk(bool manual, float scaledDelta, float unscaledDelta) {
    Flush();
    ++_walking;
    const std::size_t count = _active.size(); // tweens made during the walk wait for the next one
    constexpr std::size_t Ahead = 16;         // slots fetched ahead: the walk is bound by memory
    // Goes by index because tweens created in callbacks append to _active and may move its
    // contents.
    for (std::size_t i = 0; i < count; ++i) {
        if (i + Ahead < count) {
            const unsigned char* next = reinterpret_cast<const unsigned char*>(&At(_active[i + Ahead]));
            __builtin_prefetch(next); // the first line holds the state and a float plugin
        }
        Slot& s = At(_active[i]);
        // The list can still hold tweens that were killed or nested during this walk.
        if (!s.used || s.killed || s.nested || s.manual != manual) continue;
        Advance(s, s.ignoreTimeScale ? unscaledDelta : scaledDelta);
    }
    --_walking;
    Flush();
}

// The target is gone: its callbacks may touch it, so none of them runs (OnKill included).
void TweenManager::DropSlot(Slot& s) {
    // This has to come before KillSlot, which would otherwise fire the kill callback.
    ClearCallbacks(s);
    KillSlot(s, false);
}

void TweenManager::ClearCallbacks(Slot& s) {
    if (s.hasCallbacks)
        for (auto& fn : _chunks[s.index >> ChunkBits]->callbacks[s.index & (ChunkSize - 1)])
            fn = nullptr;
}

bool TweenManager::TargetGone(const Slot& s) const {
    // Index 0 means that no target was set, and such a tween does not count as orphaned.
    return s.target.index != 0 && detail::ResolveObject(s.target) == nullptr;
}

// The callback may kill, restart or complete this very tween, so callers look at the slot's flags
// again before going on.
void TweenManager::Fire(const Slot& s, int which) {
    if (!s.hasCallbacks) return;
    auto& fn = _chunks[s.index >> ChunkBits]->callbacks[s.index & (ChunkSize - 1)][which];
    if (fn) fn();
}

// Runs once in a tween's life, at its first step and not at creation, so the plugin starts from
// the value as it is by then. RestartSlot leaves started set, so the start values are not read
// again.
void TweenManager::Begin(Slot& s) {
    s.started = true;
    if (s.isSequence) {
        // A stable sort, so items with the same start run in the order they were added.
        std::stable_sort(s.seq->items.begin(), s.seq->items.end(),
                         [](const auto& a, const auto& b) { return a.start < b.start; });
    } else if (s.hasOps) {
        const float distance = s.Ops()->Start({s.relative, s.fixedValues});
        // Turns a speed into seconds: a distance of 10 at speed 5 lasts 2. A speed of 0 gives
        // duration 0, and the tween finishes at once.
        if (s.speedBased) s.duration = s.duration > 0 ? distance / s.duration : 0;
    }
    Fire(s, CbStart);
}

// Shows the tween at elapsed time t, which includes earlier loops but not the delay. It also
// accepts times before the current one, because a sequence can play its children backwards.
void TweenManager::RenderTo(Slot& s, double t) {
    const double d = s.duration;
    if (!s.isSequence && d > 0) { // the common cases, kept short
        if (s.loops == 1) {
            const bool done = t >= d;
            s.passStart = 0;
            s.passTime = static_cast<float>(std::min(t, d));
            // At the end the fraction is exactly 1, not a quotient, so rounding cannot leave the
            // value short of its target.
            if (s.hasOps) s.Ops()->Apply(EaseAt(s, done ? 1.0f : static_cast<float>(t / d)), s.snapping);
            Fire(s, CbUpdate);
            if (s.killed) return;
            if (done) {
                // The check keeps the completion callbacks from firing again when a tween that is
                // already complete is rendered past its end.
                if (!s.complete) CompleteSlot(s);
            } else {
                // Moved back before its end, the tween may complete again.
                s.complete = false;
            }
            return;
        }
        const double local = t - s.passStart;
        if (local >= 0 && local < d) { // still inside the current loop
            s.passTime = static_cast<float>(local);
            float fraction = static_cast<float>(local / d);
            if (s.loopType == LoopType::Yoyo && (s.pass & 1)) fraction = 1 - fraction;
            if (s.hasOps) s.Ops()->Apply(EaseAt(s, fraction), s.snapping);
            Fire(s, CbUpdate);
            return;
        }
    }
    const bool endless = s.loops < 0;
    const double span = endless ? std::numeric_limits<double>::infinity() : d * s.loops;
    const bool finished = d <= 0 ? true : t >= span;
    if (finished && s.complete) return;
    // These values fit a finished tween: last loop, at its end. Otherwise they are worked out
    // below: with a duration of 2, 3 loops and t = 5, pass is 2 and position is 5 - 4 = 1.
    int pass = endless ? 0 : s.loops - 1;
    double position = d;
    if (!finished) {
        pass = static_cast<int>(std::floor(t / d));
        if (!endless) pass = std::min(pass, s.loops - 1);
        position = std::clamp(t - pass * d, 0.0, d);
    }
    if (d <= 0 && !endless) pass = s.loops - 1;
    if (d <= 0 && endless) pass = 0;
    if (pass > s.pass) {
        // A long frame may cross several loops. Each one left is rendered at its end and fires its
        // step callback, so going from pass 0 to pass 3 fires three steps. The step of the final
        // loop comes from CompleteSlot.
        for (int k = s.pass; k < pass; ++k) {
            RenderContent(s, k, d);
            Fire(s, CbStep);
            if (s.killed) return;
            BeginPass(s, k + 1);
        }
    } else if (pass < s.pass) {
        s.pass = pass;
        if (s.isSequence) { // rewound from a later pass (a parent playing backwards): start at its end
            for (auto& item : s.seq->items)
                item.done = true;
            s.seq->position = d;
        }
    }
    // Stored before anything is rendered, so that setters and callbacks which ask for the elapsed
    // time get the new one.
    s.pass = pass;
    s.passStart = static_cast<double>(pass) * d;
    s.passTime = static_cast<float>(position);
    RenderContent(s, pass, position);
    Fire(s, CbUpdate);
    if (s.killed) return;
    if (finished) {
        if (!s.complete) CompleteSlot(s);
    } else {
        s.complete = false;
    }
}

// Shows one loop at a position within it. A duration of 0 counts as the end of the loop, so its
// end value is still written.
void TweenManager::RenderContent(Slot& s, int pass, double position) {
    const double d = s.duration;
    double fraction = d > 0 ? position / d : 1.0;
    if (s.loopType == LoopType::Yoyo && (pass & 1)) fraction = 1.0 - fraction;
    const float p = EaseAt(s, static_cast<float>(fraction));
    if (s.isSequence)
        RenderSequence(s, pass, p * d);
    else if (s.hasOps)
        s.Ops()->Apply(p, s.snapping);
}

void TweenManager::BeginPass(Slot& s, int pass) {
    s.pass = pass;
    if (!s.isSequence) return;
    SequenceData& q = *s.seq;
    const bool backwards = s.loopType == LoopType::Yoyo && (pass & 1);
    if (backwards) {
        // From here RenderSequence sees times below this position and takes its backward branch.
        q.position = s.duration; // plays back from where the forward pass ended
        return;
    }
    if (s.loopType == LoopType::Restart) { // rewind the children, last first, to their start values
        // Last first, so that when several children animate the same property, the earliest one
        // writes last and its start value remains.
        for (std::size_t i = q.items.size(); i-- > 0;)
            if (q.items[i].child) RenderChild(q.items[i].child - 1, 0);
    }
    // Without this, children and callbacks would stay marked as reached and be skipped in the new
    // loop. Under Yoyo the backward pass has already brought the children back, so no rewind is
    // needed.
    for (auto& item : q.items)
        item.done = false;
    q.position = 0;
}

// Brings the children to the given time and picks the direction by comparing it with the last
// rendered position. Callbacks run in the forward direction only.
void TweenManager::RenderSequence(Slot& s, int /*pass*/, double local) {
    SequenceData& q = *s.seq;
    auto& items = q.items; // never changes once the sequence has started
    if (local >= q.position) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            auto& item = items[i];
            if (item.done || item.start > local) continue;
            if (item.child) {
                // The time may lie beyond the child's length: a child from 1 to 3, reached in one
                // step to 3.5, gets 2.5 and RenderTo stops it at its end. It is then marked done
                // and not rendered again in this pass.
                RenderChild(item.child - 1, local - item.start);
                if (local >= item.end) item.done = true;
            } else {
                // Marked before the call, so a callback that leads to another forward render of
                // this sequence is not entered twice.
                item.done = true;
                if (item.callback) item.callback();
            }
            if (s.killed) return;
        }
    } else {
        for (std::size_t i = items.size(); i-- > 0;) {
            auto& item = items[i];
            // Skips items that start after the old position, and so were not reached, and items
            // that ended before the new one. Going back from 3 to 1.5, a child from 2 to 3 returns
            // to its start and a child from 1 to 2 is shown at 0.5.
            if (item.start > q.position || item.end < local) continue;
            if (item.child) RenderChild(item.child - 1, std::max(0.0, local - item.start));
            // Lets the item play again when the sequence next moves forward.
            if (local < item.end || local < item.start) item.done = false;
            if (s.killed) return;
        }
    }
    // Updated last, since the backward branch above compares items with the previous position.
    q.position = local;
}

// Shows a child at a time counted from its place in the sequence, its delay included. The child's
// own time scale and pause flag play no part here. A killed child is passed over while the rest of
// the sequence goes on.
void TweenManager::RenderChild(std::uint32_t index, double time) {
    Slot& c = At(index);
    if (!c.used || c.killed) return;
    if (TargetGone(c)) return DropSlot(c);
    const double t = time - c.delay;
    if (t < 0) {
        // Rewound into its delay: a child that has already moved is put back to its start value.
        if (c.started && c.Elapsed() > 0) RenderTo(c, 0);
        return;
    }
    if (!c.started) {
        // Started on first being reached, so it picks up the values that earlier children have
        // left.
        Begin(c);
        if (c.killed) return;
    }
    RenderTo(c, t);
}

void TweenManager::CompleteSlot(Slot& s) {
    // Set before the callbacks, so a Complete call from inside one of them returns at once.
    s.complete = true;
    Fire(s, CbStep);
    // The step callback may have killed or restarted the tween; then it is no longer complete, and
    // the completion callback must not run.
    if (s.killed || !s.complete) return;
    Fire(s, CbComplete);
    // A nested tween is kept, because its sequence may loop or play backwards over it. It dies
    // with the sequence.
    if (s.complete && s.autoKill && !s.parent && !s.killed) KillSlot(s, false);
}

// ---------------------------------------------------------------- control

void TweenManager::KillSlot(Slot& s, bool complete) {
    // Without this check a second kill would queue the slot twice, and Flush would release it
    // twice.
    if (!s.used || s.killed) return;
    if (complete && !s.complete) {
        if (!s.started) {
            s.delayDone = true;
            Begin(s);
        }
        if (s.killed) return;
        // An endless tween has no final time, so it is finished at the end of its current loop.
        if (s.loops < 0) {
            RenderContent(s, s.pass, s.duration);
            Fire(s, CbUpdate);
            if (!s.killed) CompleteSlot(s);
        } else {
            RenderTo(s, static_cast<double>(s.duration) * s.loops);
        }
        // Completing usually kills the tween through autoKill, and the kill callback has then
        // fired already.
        if (s.killed) return;
    }
    // Marked before the children are killed and the callback fires, so a kill from inside the
    // callback returns at the top.
    s.killed = true;
    _killed.push_back(s.index);
    if (s.isSequence)
        for (auto& item : s.seq->items)
            if (item.child) KillSlot(At(item.child - 1), false);
    Fire(s, CbKill);
}

void TweenManager::RestartSlot(Slot& s, bool includeDelay) {
    if (!s.used || s.killed) return;
    s.complete = false;
    s.paused = false;
    if (includeDelay) {
        s.delayElapsed = 0;
        s.delayDone = false;
    }
    // Nothing has been rendered yet, so there is nothing to rewind.
    if (!s.started) return;
    if (s.isSequence) {
        auto& items = s.seq->items;
        for (std::size_t i = items.size(); i-- > 0;) {
            // Rewinds last first, for the same reason as in BeginPass.
            if (items[i].child) RenderChild(items[i].child - 1, 0);
            items[i].done = false;
        }
        s.seq->position = 0;
    }
    s.pass = 0;
    s.passStart = 0;
    s.passTime = 0;
    // Writes the start value now, without waiting for the next walk.
    if (!s.isSequence && s.hasOps) s.Ops()->Apply(EaseAt(s, 0), s.snapping);
}

void TweenManager::Release(Slot& s) {
    if (detail::TweenOps* ops = s.Ops()) {
        // Needs a live object, so it comes before the destructor call.
        void* block = dynamic_cast<void*>(ops); // the plugin's own address, for the heap case
        ops->~TweenOps();
        if (s.heapOps) ::operator delete(block, HeapAlign);
    }
    if (s.isSequence) delete s.seq;
    s.hasOps = false;
    s.heapOps = false;
    s.isSequence = false;
    ClearCallbacks(s);
    s.used = false;
    // Skips 0 when the counter wraps, so generation 0 does not belong to a live tween.
    if (++s.generation == 0) s.generation = 1;
    _free.push_back(s.index);
    // Makes Flush take the index off the active list. Otherwise the old entry would remain beside
    // the one added by the slot's next tween, which would then advance twice in a walk.
    _activeDirty = true;
}

void TweenManager::Flush() {
    if (_walking) return;
    // Releasing may run destructors of captured state; collect first so a release cannot reenter.
    for (std::size_t i = 0; i < _killed.size(); ++i)
        Release(At(_killed[i]));
    _killed.clear();
    if (_activeDirty) {
        std::erase_if(_active, [this](std::uint32_t i) {
            const Slot& s = At(i);
            // Nested tweens leave the list for good, since their sequence moves them.
            return !s.used || s.parent != 0;
        });
        _activeDirty = false;
    }
}

// Searches the slots and not the active list, because tweens nested in sequences are missing from
// that list. The memory is released by the next Flush.
int TweenManager::KillTweensOf(ObjectId target, bool complete) {
    if (!target) return 0;
    int killed = 0;
    // Keeps a callback that runs an update from releasing and reusing slots in the middle of the
    // loop.
    ++_walking;
    for (std::uint32_t i = 0; i < _count; ++i) {
        Slot& s = At(i);
        if (s.used && !s.killed && s.target == target) {
            KillSlot(s, complete);
            ++killed;
        }
    }
    --_walking;
    return killed;
}

void TweenManager::KillAll() {
    ++_walking;
    for (std::uint32_t i = 0; i < _count; ++i)
        if (Slot& s = At(i); s.used && !s.killed && !s.parent) KillSlot(s, false);
    --_walking;
}

int TweenManager::ActiveCount() const {
    int n = 0;
    for (std::uint32_t i : _active) {
        const Slot& s = At(i);
        // The list may hold killed and newly nested tweens until the next Flush, so they are
        // filtered out. Paused tweens count, and so do completed ones that are kept.
        n += s.used && !s.killed && !s.parent;
    }
    return n;
}

// A 32-bit xorshift step: state 1 becomes 270369. The state must not be 0, because 0 maps to
// itself. The untyped pointer fits the callback that RevealText takes.
std::uint32_t TweenManager::NextRandom(void* state) {
    auto& x = *static_cast<std::uint32_t*>(state);
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// ---------------------------------------------------------------- handles

struct TweenAccess {
    static std::uint32_t NextRandom(void* state) { return TweenManager::NextRandom(state); }
    // The live (not killed) slot of a handle, with its manager.
    static TweenManager::Slot* Live(const detail::TweenRef& r, TweenManager** manager = nullptr) {
        TweenManager* m = TweenManager::FromRef(r);
        TweenManager::Slot* s = m ? m->Resolve(r) : nullptr;
        // A killed tween is treated as gone although its slot still exists, so the setters below
        // leave it alone.
        if (!s || s->killed) return nullptr;
        if (manager) *manager = m;
        return s;
    }
    static void Kill(const detail::TweenRef& r, bool complete) {
        TweenManager* m = nullptr;
        if (auto* s = Live(r, &m)) {
            // Holds back releases while callbacks run, so the slot reference stays good until the
            // call returns.
            ++m->_walking;
            m->KillSlot(*s, complete);
            --m->_walking;
        }
    }
    // Jumps to the end without killing by itself: a tween with autoKill off, or one inside a
    // sequence, stays alive and can be rewound.
    static void Complete(const detail::TweenRef& r) {
        TweenManager* m = nullptr;
        auto* s = Live(r, &m);
        if (!s || s->complete) return;
        ++m->_walking;
        if (!s->started) {
            // Completing skips what is left of the delay, but the start values are still read and
            // the start callback still fires.
            s->delayDone = true;
            m->Begin(*s);
        }
        if (!s->killed) {
            if (s->loops < 0) {
                m->RenderContent(*s, s->pass, s->duration);
                m->Fire(*s, CbUpdate);
                if (!s->killed) m->CompleteSlot(*s);
            } else {
                // The end of the last loop: a duration of 2 with 3 loops renders time 6.
                m->RenderTo(*s, static_cast<double>(s->duration) * s->loops);
            }
        }
        --m->_walking;
    }
    static void Restart(const detail::TweenRef& r, bool includeDelay) {
        TweenManager* m = nullptr;
        if (auto* s = Live(r, &m)) {
            ++m->_walking;
            m->RestartSlot(*s, includeDelay);
            --m->_walking;
        }
    }
    static void SetCallback(const detail::TweenRef& r, int which, std::function<void()> fn) {
        TweenManager* m = nullptr;
        auto* s = Live(r, &m);
        if (!s) return;
        s->hasCallbacks = true;
        auto& chunk = *m->_chunks[s->index >> ChunkBits];
        // Made for the whole chunk at once. New entries are empty functions, which Fire skips.
        if (!chunk.callbacks) chunk.callbacks = std::make_unique<TweenManager::Chunk::Callbacks[]>(ChunkSize);
        chunk.callbacks[s->index & (ChunkSize - 1)][which] = std::move(fn);
    }
    static void MarkNested(TweenManager& m) { m._activeDirty = true; }
    static TweenManager::Slot& At(TweenManager& m, std::uint32_t index) { return m.At(index); }
};

namespace detail {

bool TweenIsActive(const TweenRef& r) {
    return TweenAccess::Live(r) != nullptr;
}
bool TweenIsPlaying(const TweenRef& r) {
    auto* s = TweenAccess::Live(r);
    // A tween still waiting out its delay counts as playing.
    return s && !s->paused && !s->complete;
}
bool TweenIsComplete(const TweenRef& r) {
    auto* s = TweenAccess::Live(r);
    return s && s->complete;
}
float TweenDuration(const TweenRef& r, bool includeLoops) {
    auto* s = TweenAccess::Live(r);
    if (!s) return 0;
    if (!includeLoops) return s->duration;
    return s->loops < 0 ? std::numeric_limits<float>::infinity() : s->duration * static_cast<float>(s->loops);
}
float TweenElapsed(const TweenRef& r) {
    auto* s = TweenAccess::Live(r);
    return s ? static_cast<float>(s->Elapsed()) : 0;
}
int TweenCompletedLoops(const TweenRef& r) {
    auto* s = TweenAccess::Live(r);
    if (!s) return 0;
    // The max covers an endless tween that was completed by force: its loops value of -1 is
    // reported as 1.
    return s->complete ? std::max(1, s->loops) : s->pass;
}
void TweenSetEase(const TweenRef& r, Ease ease, float overshoot, float period) {
    if (auto* s = TweenAccess::Live(r)) {
        s->ease = ease == Ease::Unset ? TweenManager::DefaultEase() : ease;
        s->overshoot = overshoot;
        s->period = period;
    }
}
void TweenSetDelay(const TweenRef& r, float seconds) {
    if (auto* s = TweenAccess::Live(r)) s->delay = std::max(0.0f, seconds);
}
void TweenSetLoops(const TweenRef& r, int loops, LoopType type) {
    if (auto* s = TweenAccess::Live(r)) {
        if (s->parent) return; // fixed once nested: the sequence measured it
        // Any negative count becomes -1 for endless, and 0 becomes 1.
        s->loops = loops < 0 ? -1 : std::max(1, loops);
        s->loopType = type;
    }
}
void TweenSetFlag(const TweenRef& r, TweenFlag flag, bool on) {
    auto* s = TweenAccess::Live(r);
    if (!s) return;
    switch (flag) {
    case TweenFlag::SpeedBased:
        // Refused after the start, when Begin has already settled the duration. A sequence has no
        // distance to measure.
        s->speedBased = on && !s->isSequence && !s->started;
        break;
    case TweenFlag::Relative:
        s->relative = on;
        break;
    case TweenFlag::Snapping:
        s->snapping = on;
        break;
    case TweenFlag::IgnoreTimeScale:
        s->ignoreTimeScale = on;
        break;
    case TweenFlag::Manual:
        s->manual = on;
        break;
    case TweenFlag::AutoKill:
        s->autoKill = on;
        break;
    }
}
void TweenSetTimeScale(const TweenRef& r, float scale) {
    // Held at 0 or above, so a time scale can freeze a tween but not run it backwards.
    if (auto* s = TweenAccess::Live(r)) s->timeScale = std::max(0.0f, scale);
}
void TweenSetTarget(const TweenRef& r, ObjectId target) {
    if (auto* s = TweenAccess::Live(r)) s->target = target;
}
void TweenSetCallback(const TweenRef& r, TweenCallback which, std::function<void()> fn) {
    TweenAccess::SetCallback(r, static_cast<int>(which), std::move(fn));
}
void TweenKill(const TweenRef& r, bool complete) {
    TweenAccess::Kill(r, complete);
}
void TweenComplete(const TweenRef& r) {
    TweenAccess::Complete(r);
}
void TweenPause(const TweenRef& r, bool paused) {
    if (auto* s = TweenAccess::Live(r)) s->paused = paused;
}
void TweenRestart(const TweenRef& r, bool includeDelay) {
    TweenAccess::Restart(r, includeDelay);
}
TweenOps* TweenOpsOf(const TweenRef& r) {
    auto* s = TweenAccess::Live(r);
    return s ? s->Ops() : nullptr;
}
void TweenSetFixedValues(const TweenRef& r) {
    if (auto* s = TweenAccess::Live(r)) s->fixedValues = true;
}
void TweenSetDuration(const TweenRef& r, float duration) {
    if (auto* s = TweenAccess::Live(r); s && !s->isSequence) {
        s->duration = std::max(0.0f, duration);
        // Moves the start of the current loop to suit the new length, so that later loops line up:
        // in pass 2 with a new duration of 3 it becomes 6.
        s->passStart = static_cast<double>(s->pass) * s->duration;
    }
}

} // namespace detail

// ---------------------------------------------------------------- text

namespace {
// Value plugin for text. It keeps both ends as full strings and builds the text to show from them
// at each step.
struct TextOps final : detail::TweenOps {
    std::function<std::string()> get;
    std::function<void(const std::string&)> set;
    std::string from, to, toArgument;
    detail::TextOptions options;
    // Points into the manager, which releases its plugins before it goes away itself.
    std::uint32_t* random;
    TextOps(std::function<std::string()> g, std::function<void(const std::string&)> s, std::string end,
            detail::TextOptions o, std::uint32_t* r)
        : get(std::move(g)), set(std::move(s)), toArgument(std::move(end)), options(std::move(o)), random(r) {
    }
    float Start(const detail::TweenStart& s) override {
        from = get ? get() : std::string();
        to = s.relative ? from + toArgument : toArgument;
        std::size_t chars = 0; // speed-based text tweens count characters per second
        for (unsigned char c : to)
            chars += (c & 0xC0) != 0x80;
        return static_cast<float>(chars);
    }
    void Apply(float p, bool /*snapping*/) override {
        if (set) set(detail::RevealText(from, to, p, options, &TweenAccess::NextRandom, random));
    }
};
} // namespace

Tween TweenManager::ToText(std::function<std::string()> getter,
                           std::function<void(const std::string&)> setter, std::string end, float duration,
                           detail::TextOptions options) {
    return Create<TextOps>(duration, std::move(getter), std::move(setter), std::move(end), std::move(options),
                           &_random);
}

// ---------------------------------------------------------------- sequences

namespace {

// The sequence slot of a handle that may still be built, or null (with the reason logged).
TweenManager::Slot* Buildable(const detail::TweenRef& r, TweenManager** manager) {
    TweenManager::Slot* s = TweenAccess::Live(r, manager);
    if (!s || !s->isSequence) return nullptr;
    // Begin sorts the items once, and the walk over them relies on the list staying as it is.
    if (s->started) {
        Log::Error("Sequence: items can only be added before the sequence starts playing");
        return nullptr;
    }
    return s;
}

// Length of a tween placed in a sequence: its delay plus its loops (endless loops play once).
double PlacedLength(TweenManager::Slot& c) {
    // An endless child would leave the sequence without a finite length, so it is cut to one loop
    // here. A delay of 0.5 with 3 loops of 2 seconds takes 6.5.
    if (c.loops < 0) {
        Log::Warning("Sequence: a tween with endless loops plays one loop inside a sequence");
        c.loops = 1;
    }
    // The length is needed now, but the distance is not known until the child starts.
    if (c.speedBased) {
        Log::Warning("Sequence: a speed-based tween inside a sequence uses its speed as duration");
        c.speedBased = false;
    }
    return static_cast<double>(c.delay) + static_cast<double>(c.duration) * c.loops;
}

} // namespace

// Adds items to a sequence that has not started. A negative start time stands for the sequence's
// current end.
struct SequenceBuilder {
    static void Place(const detail::TweenRef& seqRef, const detail::TweenRef& childRef, double start,
                      bool isJoin) {
        TweenManager* m = nullptr;
        TweenManager::Slot* s = Buildable(seqRef, &m);
        if (!s) return;
        TweenManager::Slot* c = TweenAccess::Live(childRef);
        // The manager must be the same because an item keeps just the child's slot index, which
        // means nothing in another manager.
        if (!c || childRef.manager != seqRef.manager || c == s || c->parent || c->started ||
            c->delayElapsed > 0) {
            Log::Error(
                "Sequence: only a new tween of the same scene that is not running or nested can be added");
            return;
        }
        auto& q = *s->seq;
        if (isJoin) start = q.lastStart;
        // With a duration of 3, a tween 2 seconds long runs from 3 to 5 and the sequence grows to
        // 5.
        if (start < 0) start = s->duration; // append after everything, intervals included
        const double end = start + PlacedLength(*c);
        q.items.push_back({start, end, c->index + 1, {}, false});
        q.lastStart = start;
        // An insert that ends inside the present length must not shorten the sequence.
        s->duration = static_cast<float>(std::max<double>(s->duration, end));
        c->parent = s->index + 1;
        // Takes effect at once in the walk, while removal from the active list waits for the next
        // Flush.
        c->nested = true;
        TweenAccess::MarkNested(*m);
    }
    static void Callback(const detail::TweenRef& seqRef, double at, std::function<void()> fn) {
        TweenManager* m = nullptr;
        TweenManager::Slot* s = Buildable(seqRef, &m);
        if (!s) return;
        if (at < 0) at = s->duration;
        s->seq->items.push_back({at, at, 0, std::move(fn), false});
        // A callback placed past the end extends the sequence, so that its time is reached.
        s->duration = static_cast<float>(std::max<double>(s->duration, at));
    }
    static void Interval(const detail::TweenRef& seqRef, float seconds, bool prepend) {
        TweenManager* m = nullptr;
        TweenManager::Slot* s = Buildable(seqRef, &m);
        if (!s || seconds <= 0) return;
        if (prepend) {
            for (auto& item : s->seq->items) {
                // Shifts what is already placed, which leaves the gap at the front.
                item.start += seconds;
                item.end += seconds;
            }
            s->seq->lastStart += seconds;
        }
        // An appended interval is just extra length; the next append starts after it.
        s->duration += seconds;
    }
};

Sequence& Sequence::Append(const Tween& tween) {
    SequenceBuilder::Place(_ref, tween.Ref(), -1, false);
    return *this;
}
Sequence& Sequence::Join(const Tween& tween) {
    SequenceBuilder::Place(_ref, tween.Ref(), 0, true);
    return *this;
}
Sequence& Sequence::Insert(float atSeconds, const Tween& tween) {
    // Clamped because a negative start would be taken as an append.
    SequenceBuilder::Place(_ref, tween.Ref(), std::max(0.0f, atSeconds), false);
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    SequenceBuilder::Interval(_ref, seconds, false);
    return *this;
}
Sequence& Sequence::PrependInterval(float seconds) {
    SequenceBuilder::Interval(_ref, seconds, true);
    return *this;
}
Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    SequenceBuilder::Callback(_ref, -1, std::move(callback));
    return *this;
}
Sequence& Sequence::InsertCallback(float atSeconds, std::function<void()> callback) {
    SequenceBuilder::Callback(_ref, std::max(0.0f, atSeconds), std::move(callback));
    return *this;
}

} // namespace engine
