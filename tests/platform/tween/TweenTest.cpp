/*
 * Checks the life of single tweens: start, progress, loops, completion and removal, together with
 * callbacks, clocks, targets and handles. Tests create tweens through the fixture or the manager,
 * advance them in chosen steps and compare the written values and callback counts. The manager
 * holds the tweens, while a Tween is a handle that turns inactive once its tween has ended, been
 * killed or lost its scene. A new tween starts from the current value, so within a test the result
 * of one tween feeds the next.
 */
#include <cmath>
#include <limits>

#include "TweenFixture.h"
#include "platform/support/SceneWith.h"

using engine::Ease;
using engine::LoopType;
using engine::Tween;

using TweenTest = TweenFixture;

TEST_F(TweenTest, LinearFloatReachesEachStepAndCompletesOnce) {
    int completes = 0, updates = 0;
    Tween t = FloatTo(10, 1).OnComplete([&] { ++completes; }).OnUpdate([&] { ++updates; });
    const float expected[] = {2.5f, 5, 7.5f, 10};
    for (float e : expected) {
        Step(0.25f);
        EXPECT_FLOAT_EQ(value, e);
    }
    EXPECT_EQ(completes, 1);
    // The update callback also runs in the step that completes the tween, hence four calls for
    // four steps.
    EXPECT_EQ(updates, 4);
    EXPECT_FALSE(t.IsActive());
    Step(0.25f);
    EXPECT_EQ(completes, 1);
    EXPECT_FLOAT_EQ(value, 10);
}

TEST_F(TweenTest, DefaultEaseIsLibraryWide) {
    // The default is shared by all managers. The fixture's SetUp puts OutQuad back before every
    // test, so the change does not leak. InQuad at half time gives 0.5 squared, or 0.25.
    engine::TweenManager::SetDefaultEase(Ease::InQuad);
    tweens.To([this] { return value; }, [this](float v) { value = v; }, 1.0f, 1);
    Step(0.5f);
    EXPECT_FLOAT_EQ(value, 0.25f);
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
    bool started = false;
    FloatTo(10, 1).SetDelay(0.5f).OnStart([&] { started = true; });
    value = 4; // changed after creation, before the start
    Step(0.25f);
    EXPECT_FALSE(started);
    EXPECT_FLOAT_EQ(value, 4);
    Step(0.25f); // the delay ends exactly here: started, nothing played yet
    EXPECT_TRUE(started);
    EXPECT_FLOAT_EQ(value, 4);
    // Halfway from 4 to 10 is 7. A start value read at creation would give 5 here.
    Step(0.5f);
    EXPECT_FLOAT_EQ(value, 7);
    Step(0.75f); // the leftover of a long frame carries past the end
    EXPECT_FLOAT_EQ(value, 10);
}

TEST_F(TweenTest, LoopsRestartAndYoyo) {
    struct Row {
        int loops;
        LoopType type;
        int steps; // of 0.5 s over a 1 s tween from 0 to 1
        float value;
        int stepCompletes;
        bool completed;
    };
    // Five half-second steps make 2.5 s: two passes done and the third at its middle. A yoyo with
    // an even number of passes ends at the start value, and one with an odd number ends at the end
    // value. A finished restart loop stays at 1 and does not jump back to 0.
    const Row rows[] = {
        {3, LoopType::Restart, 5, 0.5f, 2, false},    {3, LoopType::Restart, 6, 1, 3, true},
        {2, LoopType::Yoyo, 3, 0.5f, 1, false},       {2, LoopType::Yoyo, 4, 0, 2, true},
        {3, LoopType::Yoyo, 6, 1, 3, true},           {-1, LoopType::Yoyo, 41, 0.5f, 20, false},
        {-1, LoopType::Restart, 39, 0.5f, 19, false},
    };
    for (const auto& r : rows) {
        // FloatTo starts from the current value, so the result of the previous row must not carry
        // over.
        value = 0;
        int steps = 0, completes = 0;
        Tween t = FloatTo(1, 1).SetLoops(r.loops, r.type).OnStepComplete([&] { ++steps; }).OnComplete([&] {
            ++completes;
        });
        Step(0.5f, r.steps);
        EXPECT_NEAR(value, r.value, 1e-5) << r.loops << " loops, " << r.steps << " steps";
        EXPECT_EQ(steps, r.stepCompletes) << r.loops << " loops, " << r.steps << " steps";
        EXPECT_EQ(completes, r.completed ? 1 : 0) << r.loops << " loops";
        // Ends the rows that are still running. Otherwise they would keep writing to the shared
        // value in the next row and call back into counters that have gone out of scope.
        t.Kill();
    }
}

TEST_F(TweenTest, YoyoMirrorsTheEase) {
    FloatTo(1, 1).SetEase(Ease::InQuad).SetLoops(2, LoopType::Yoyo);
    Step(0.25f);
    const float forward = value;
    Step(1.5f); // 0.25 s before the end of the way back
    // At 1.75 s the way back is at the same point as 0.25 s on the way out, 0.0625 for InQuad.
    // Easing the return as a fresh tween from 1 to 0 would give 0.4375.
    EXPECT_FLOAT_EQ(value, forward);
}

TEST_F(TweenTest, RelativeAndSpeedBased) {
    value = 3;
    // Relative makes the end 3 + 10 = 13, and speed-based reads the duration argument as units per
    // second, so the tween takes 2 s.
    FloatTo(10, 5).SetRelative().SetSpeedBased(); // 10 units at 5 units per second
    Step(1);
    EXPECT_FLOAT_EQ(value, 8);
    Step(1);
    EXPECT_FLOAT_EQ(value, 13);
}

TEST_F(TweenTest, KillWithAndWithoutCompleting) {
    int completes = 0, kills = 0;
    Tween a = FloatTo(10, 1).OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
    Step(0.5f);
    a.Kill();
    EXPECT_FLOAT_EQ(value, 5);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(kills, 1);
    EXPECT_FALSE(a.IsActive());
    a.Kill(); // a dead handle is inert
    EXPECT_EQ(kills, 1);

    Tween b = FloatTo(20, 1).OnComplete([&] { ++completes; });
    Step(0.5f);
    // Unlike the plain kill above, this writes the end value and runs OnComplete before the tween
    // goes. The later step must not report completion again.
    b.Kill(true);
    EXPECT_FLOAT_EQ(value, 20);
    EXPECT_EQ(completes, 1);
    Step(1);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, PausePlayRestartComplete) {
    // Keeps the tween alive after completion. With auto-kill on, the handle would be dead by the
    // time Restart is called.
    Tween t = FloatTo(10, 1).SetAutoKill(false);
    Step(0.5f);
    t.Pause();
    Step(0.5f);
    EXPECT_FLOAT_EQ(value, 5);
    EXPECT_FALSE(t.IsPlaying());
    t.Play();
    Step(0.25f);
    // Time spent paused does not count: 0.5 s before and 0.25 s after the pause make 0.75 of the
    // way.
    EXPECT_FLOAT_EQ(value, 7.5f);
    t.Complete();
    EXPECT_FLOAT_EQ(value, 10);
    EXPECT_TRUE(t.IsComplete());
    EXPECT_TRUE(t.IsActive()); // auto-kill off
    t.Restart();
    EXPECT_FLOAT_EQ(value, 0); // back to the recorded start, not re-read
    Step(0.5f);
    EXPECT_FLOAT_EQ(value, 5);
}

TEST_F(TweenTest, ChangeValuesOfAKeptTween) {
    Tween t = FloatTo(1, 0.5f).SetAutoKill(false);
    Step(0.5f);
    EXPECT_FLOAT_EQ(value, 1);
    // The kept tween gets a new start of 1 and a new end of 0.2, while its duration stays 0.5 s.
    EXPECT_TRUE(t.ChangeValues(value, 0.2f));
    EXPECT_FALSE(t.ChangeValues(engine::Vector3(0), engine::Vector3(1))); // another value type
    t.Restart();
    Step(0.25f);
    // The rejected call above changed nothing, so halfway from 1 to 0.2 is 0.6.
    EXPECT_FLOAT_EQ(value, 0.6f);
    Step(0.25f);
    EXPECT_FLOAT_EQ(value, 0.2f);
}

TEST_F(TweenTest, IntegerAndVectorValues) {
    std::vector<int> seen;
    tweens.To([] { return 0; }, [&](int v) { seen.push_back(v); }, 10, 1).SetEase(Ease::Linear);
    engine::Vector3 v(0);
    tweens.To([&] { return v; }, [&](const engine::Vector3& x) { v = x; }, engine::Vector3(2, 4, 6), 1)
        .SetEase(Ease::Linear)
        .SetSnapping();
    for (int i = 0; i < 10; ++i)
        Step(0.1f);
    ASSERT_FALSE(seen.empty());
    // Equal neighbours are allowed, since a rounded value may repeat between frames. Only a step
    // backwards fails.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 10);
    EXPECT_EQ(v, engine::Vector3(2, 4, 6));
}

TEST_F(TweenTest, DelayedCallsOnBothClocks) {
    int scaled = 0, real = 0;
    tweens.DelayedCall(1, [&] { ++scaled; });
    // The last argument selects the real-time clock, which is the second parameter of Update. The
    // call above follows game time, the first parameter.
    tweens.DelayedCall(
        1, [&] { ++real; }, true);
    for (int i = 0; i < 9; ++i)
        tweens.Update(0, 0.1f);
    EXPECT_EQ(real, 0);
    // Brings real time from about 0.9 to 1.025 s, clearly past the due time, so rounding in the
    // sum of tenths cannot decide the result.
    tweens.Update(0, 0.125f);
    EXPECT_EQ(real, 1);
    EXPECT_EQ(scaled, 0); // game time stands still
    tweens.Update(1, 0);
    EXPECT_EQ(scaled, 1);
    // Both calls are spent, so more time on either clock must not run them again.
    tweens.Update(1, 1);
    EXPECT_EQ(real + scaled, 2);
}

TEST_F(TweenTest, RealTimeClockRunsThroughTheFrameHookAtTimeScaleZero) {
    engine::Time::SetTimeScale(0);
    float scaled = 0, real = 0;
    tweens.To([&] { return scaled; }, [&](float v) { scaled = v; }, 1.0f, 1).SetEase(Ease::Linear);
    tweens.To([&] { return real; }, [&](float v) { real = v; }, 1.0f, 1)
        .SetEase(Ease::Linear)
        .SetIgnoreTimeScale();
    for (int i = 0; i < 4; ++i) {
        engine::Time::BeginFrame(0.125f);
        // Goes through the scene's frame hook instead of calling Update, so this also covers how
        // the manager takes its two times from Time. Four frames of 0.125 s give 0.5 s of real
        // time and no game time.
        scene.RunHooks(engine::FramePhase::Tweens);
    }
    EXPECT_FLOAT_EQ(real, 0.5f);
    EXPECT_FLOAT_EQ(scaled, 0);
}

TEST_F(TweenTest, ManualTweensMoveOnlyByManualUpdate) {
    FloatTo(1, 1).SetManualUpdate();
    float other = 0;
    tweens.To([&] { return other; }, [&](float v) { other = v; }, 1.0f, 1).SetEase(Ease::Linear);
    Step(0.5f);
    EXPECT_FLOAT_EQ(value, 0);
    EXPECT_FLOAT_EQ(other, 0.5f);
    // Moves the manual tween by 0.25 s and leaves the ordinary one at 0.5.
    tweens.ManualUpdate(0.25f, 1);
    EXPECT_FLOAT_EQ(value, 0.25f);
    EXPECT_FLOAT_EQ(other, 0.5f);
}

TEST_F(TweenTest, TweensMadeOrKilledInCallbacksKeepTheWalkSound) {
    float second = 0, third = 0;
    Tween victim = tweens.To([&] { return third; }, [&](float v) { third = v; }, 1.0f, 1);
    // This callback runs inside the manager's update, so it removes and adds tweens while the
    // manager is walking through them.
    FloatTo(1, 0.25f).OnComplete([&] {
        victim.Kill();
        // Created during the walk: first advanced by the next update.
        tweens.To([&] { return second; }, [&](float v) { second = v; }, 1.0f, 1).SetEase(Ease::Linear);
        for (int i = 0; i < 50; ++i)
            tweens.DelayedCall(0, [] {}); // forces the slot storage to grow
    });
    Step(0.25f);
    EXPECT_FLOAT_EQ(second, 0);
    EXPECT_FALSE(victim.IsActive());
    Step(0.25f);
    EXPECT_FLOAT_EQ(second, 0.25f);
    Step(0.25f);
    // Only the tween created in the callback is left: the first one completed, the victim was
    // killed and the fifty zero-delay calls have run.
    EXPECT_EQ(tweens.ActiveCount(), 1);
}

TEST_F(TweenTest, ACallbackMayKillItsOwnTween) {
    int updates = 0;
    // Declared before the assignment so that the callback can capture the handle by reference and
    // find it filled in when it runs.
    Tween t;
    t = FloatTo(1, 1).OnUpdate([&] {
        ++updates;
        t.Kill();
    });
    Step(0.25f);
    Step(0.25f);
    EXPECT_EQ(updates, 1);
}

TEST_F(TweenTest, KillByTargetAndDestroyedTarget) {
    auto& a = scene.CreateObject("a");
    auto& b = scene.CreateObject("b");
    float va = 0, vb = 0, free = 0;
    int kills = 0;
    FloatTo(1, 1).SetTarget(&a).OnKill([&] { ++kills; });
    tweens.To([&] { return va; }, [&](float v) { va = v; }, 1.0f, 1).SetTarget(&a);
    tweens.To([&] { return vb; }, [&](float v) { vb = v; }, 1.0f, 1).SetTarget(&b);
    tweens.To([&] { return free; }, [&](float v) { free = v; }, 1.0f, 1);
    Step(0.25f);
    // Two tweens have this object as target. The one without a target and the one on the other
    // object are untouched.
    EXPECT_EQ(tweens.KillTweensOf(a, true), 2);
    EXPECT_FLOAT_EQ(va, 1); // completed on the way out
    EXPECT_EQ(kills, 1);

    scene.Destroy(&b);
    scene.RunEndOfFrame();
    const float frozen = vb;
    Step(0.25f); // the target reads as absent: the tween stops without writing
    EXPECT_FLOAT_EQ(vb, frozen);
    // Only the tween without a target is left, as no object's destruction can stop it.
    EXPECT_EQ(tweens.ActiveCount(), 1);
    EXPECT_GT(free, 0.25f);
}

TEST_F(TweenTest, DelayedCallOfADeadOwnerNeverRunsNorReportsItsKill) {
    auto& owner = scene.CreateObject("owner");
    int calls = 0, kills = 0, other = 0;
    tweens
        .DelayedCall(
            1, [&] { ++calls; }, &owner)
        .OnKill([&] { ++kills; });
    tweens.DelayedCall(
        1, [&] { ++other; }, &scene.CreateObject("alive"));
    Step(0.5f);
    scene.Destroy(&owner);
    scene.RunEndOfFrame();
    // Reaches 1.25 s, past the due time of both calls, so the one with the living owner shows that
    // the other was really due.
    Step(0.75f);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(kills, 0); // its callbacks may touch the owner: none of them runs
    EXPECT_EQ(other, 1);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, DelayedCallOwnedBelowADestroyedObjectNeverRunsThatFrame) {
    struct Owner : engine::Component {};
    auto& parent = scene.CreateObject("parent");
    // The owner is a component on the child, so destroying the parent reaches it only through the
    // hierarchy.
    const auto& owner = scene.CreateObject("child", &parent.transform()).AddComponent<Owner>();
    int calls = 0;
    tweens.DelayedCall(
        0.5f, [&] { ++calls; }, &owner);
    scene.Destroy(&parent);
    Step(0.75f); // due before the end of the frame in which its owner's parent was destroyed
    EXPECT_EQ(calls, 0);
}

TEST_F(TweenTest, HandlesOutliveTheirScene) {
    Tween t;
    {
        SceneWith<engine::TweenManager> other;
        t = engine::TweenManager::Of(other).DelayedCall(1, [] {});
        EXPECT_TRUE(t.IsActive());
    }
    EXPECT_FALSE(t.IsActive());
    // Calls on a handle whose scene is gone must do nothing, and setters must still return
    // something that can be chained.
    t.Kill();
    t.SetDelay(3).Restart();
}
