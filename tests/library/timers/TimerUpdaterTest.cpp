// Timers run by the scene's TimerUpdater through the real frame loop.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "library/timers/TimerUpdater.h"
#include "platform/app/FrameLoop.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/GameObject.h"

using TazuLabs::TazuTimer;
using TazuLabs::TimerUpdater;

namespace {

class TimerUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Time::Reset();
        engine::Scene::SetCurrent(&scene);
        updater = &TimerUpdater::EnsureInstance(scene);
        loop.Step(0); // the updater's first frame only starts it
    }
    void TearDown() override {
        engine::Scene::SetCurrent(nullptr);
        engine::Time::Reset();
    }
    // Frames stay below the longest simulated frame (1/3 s).
    void Frames(int n, float dt = 0.25f) {
        for (int i = 0; i < n; ++i)
            loop.Step(dt);
    }

    engine::Scene scene;
    engine::FrameLoop loop{scene};
    TimerUpdater* updater = nullptr;
};

TEST_F(TimerUpdaterTest, DelayedCallbackRunsOnItsClock) {
    int scaled = 0, real = 0;
    auto kept = TazuTimer::DelayedCallback(1, [&] { ++scaled; });
    TazuTimer::DelayedCallback(
        1, [&] { ++real; }, true); // fire and forget: the updater keeps it
    engine::Time::SetTimeScale(0);
    Frames(6); // ticks at 0 .. 0.75 wait, 1.0 ends the delay, 1.25 completes
    EXPECT_EQ(real, 1);
    EXPECT_EQ(scaled, 0);
    engine::Time::SetTimeScale(1);
    Frames(6);
    EXPECT_EQ(scaled, 1);
    EXPECT_TRUE(kept->IsCompleted());
    Frames(1);
    EXPECT_TRUE(updater->Timers().empty());
}

TEST_F(TimerUpdaterTest, EndlessRealTimeTimerKeepsItsRhythmAtTimeScaleZero) {
    int steps = 0;
    auto t = TazuTimer::Create(1.0f, 0.0f, -1);
    t->SetTimeScaleIndependent(true).OnRepeatStepComplete([&] { ++steps; });
    engine::Time::SetTimeScale(0);
    Frames(14); // the delay tick, then a repeat step every fourth tick: ticks 6, 10 and 14
    EXPECT_EQ(steps, 3);
    EXPECT_TRUE(t->IsInfiniteRepeat());
}

TEST_F(TimerUpdaterTest, RemovalIsDeferredSoCallbacksMayStopOtherTimers) {
    std::vector<std::string> calls;
    auto second = TazuTimer::Create(10.0f, 0.0f);
    second->OnDelayComplete([&] { calls.push_back("second"); });
    auto first = TazuTimer::Create(10.0f, 0.0f);
    first->OnDelayComplete([&] {
        calls.push_back("first");
        second->Pause(); // already registered after it: ignores its tick because its flag says so
    });
    // Registration order: second, then first.
    Frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(updater->PendingRemovals(), 1u);
    Frames(1);
    EXPECT_EQ(updater->Timers().size(), 1u);
    EXPECT_EQ(updater->PendingRemovals(), 0u);
}

TEST_F(TimerUpdaterTest, PausedTimerIgnoresTheRestOfTheWalk) {
    int ticks = 0;
    auto victim = TazuTimer::Create(10.0f, 0.0f);
    auto killer = TazuTimer::Create(10.0f, 0.0f);
    victim->OnUpdate([&] { ++ticks; });
    killer->OnUpdate([&] { victim->Pause(); });
    Frames(1); // delay ticks
    // killer is after victim in the walk: the victim ticks this frame, then is paused.
    Frames(3);
    EXPECT_EQ(ticks, 1);
}

TEST_F(TimerUpdaterTest, PauseAndResumeInOneFrameKeepsTheTimerRegistered) {
    auto t = TazuTimer::Create(10.0f, 0.0f);
    t->Pause();
    t->Resume();
    EXPECT_EQ(updater->Timers().size(), 1u);
    EXPECT_EQ(updater->PendingRemovals(), 0u);
    t->Restart();
    updater->RegisterTimer(t); // no duplicates
    EXPECT_EQ(updater->Timers().size(), 1u);
    EXPECT_EQ(updater->PendingRemovals(), 0u);
}

TEST_F(TimerUpdaterTest, TimerStartedDuringTheWalkFirstTicksNextFrame) {
    std::shared_ptr<TazuTimer> late;
    bool lateDelay = false;
    auto t = TazuTimer::Create(10.0f, 0.0f);
    t->OnDelayComplete([&] {
        late = TazuTimer::Create(10.0f, 0.0f);
        late->OnDelayComplete([&] { lateDelay = true; });
    });
    Frames(1);
    EXPECT_FALSE(lateDelay);
    Frames(1);
    EXPECT_TRUE(lateDelay);
}

TEST_F(TimerUpdaterTest, TimerStopsWhenItsOwnerIsDestroyed) {
    auto& owner = scene.CreateObject("enemy");
    int calls = 0;
    auto t = TazuTimer::Create(0.5f, 0.0f, -1);
    t->SetOwner(&owner).OnRepeatStepComplete([&] { ++calls; });
    Frames(4);
    EXPECT_EQ(calls, 1);
    scene.Destroy(&owner);
    Frames(4);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(t->IsStarted());
}

TEST_F(TimerUpdaterTest, DelayedCallbackWhoseOwnerDiesNeverRuns) {
    struct Listener : engine::Component {
        int calls = 0;
        void Call() { ++calls; }
    };
    int lambdaCalls = 0;
    auto& doomed = scene.CreateObject("doomed").AddComponent<Listener>();
    auto& kept = scene.CreateObject("kept").AddComponent<Listener>();
    TazuTimer::DelayedCallback(0.5f, &doomed, &Listener::Call);
    TazuTimer::DelayedCallback(0.5f, &kept, &Listener::Call);
    TazuTimer::DelayedCallback(
        0.5f, [&] { ++lambdaCalls; }, &doomed, true);
    scene.Destroy(&doomed.gameObject());
    for (int i = 0; i < 100; ++i) // enough deaths that the scene frees the owner's memory
        scene.Destroy(&scene.CreateObject("filler").AddComponent<Listener>().gameObject());
    Frames(4);
    EXPECT_EQ(kept.calls, 1);
    EXPECT_EQ(lambdaCalls, 0);
    Frames(1); // the abandoned timers leave the updater
    EXPECT_TRUE(updater->Timers().empty());
}

TEST_F(TimerUpdaterTest, WaitingRoutinesEndOneFrameAfterTheCondition) {
    struct Waiter : engine::Component {};
    auto& waiter = scene.CreateObject("waiter").AddComponent<Waiter>();
    auto t = TazuTimer::Create(0.0f, 0.5f); // the delay ends in frame 3, completion in frame 4
    bool delayDone = false, completed = false;
    std::int64_t delayFrame = -1, completeFrame = -1;
    const std::int64_t first = engine::Time::FrameCount();
    waiter.StartCoroutine(
        [](std::shared_ptr<TazuTimer> timer, bool* done, std::int64_t* frame) -> engine::Coroutine {
            co_await timer->WaitForDelayComplete();
            *done = true;
            *frame = engine::Time::FrameCount();
        }(t, &delayDone, &delayFrame));
    waiter.StartCoroutine(
        [](std::shared_ptr<TazuTimer> timer, bool* done, std::int64_t* frame) -> engine::Coroutine {
            co_await timer->WaitForComplete();
            *done = true;
            *frame = engine::Time::FrameCount();
        }(t, &completed, &completeFrame));
    Frames(6);
    EXPECT_TRUE(delayDone);
    EXPECT_TRUE(completed);
    // Timers tick in Update, routines resume after it: seen in the frame the flag is set, ended a frame
    // later.
    EXPECT_EQ(delayFrame - first, 4);
    EXPECT_EQ(completeFrame - first, 5);

    auto endless = TazuTimer::Create(1.0f, 0.0f, -1);
    bool ended = false;
    const std::int64_t start = engine::Time::FrameCount();
    std::int64_t endFrame = -1;
    waiter.StartCoroutine(
        [](std::shared_ptr<TazuTimer> timer, bool* done, std::int64_t* frame) -> engine::Coroutine {
            co_await timer->WaitForComplete();
            *done = true;
            *frame = engine::Time::FrameCount();
        }(endless, &ended, &endFrame));
    Frames(2);
    EXPECT_TRUE(ended);
    EXPECT_EQ(endFrame - start, 1); // at least one frame, even for an endless timer
}

TEST(TimerWithoutUpdater, DoesNotAdvance) {
    engine::Scene scene;
    engine::FrameLoop loop(scene);
    int calls = 0;
    auto t = TazuTimer::DelayedCallback(0, [&] { ++calls; });
    EXPECT_TRUE(t->IsStarted());
    loop.Run(5, 0.5f);
    EXPECT_EQ(calls, 0);
    engine::Scene::SetCurrent(nullptr);
}

TEST(TimerRegistry, ComponentsRegisterByName) {
    RegisterTimerComponents();
    RegisterTimerComponents(); // twice is harmless
    EXPECT_NE(engine::ComponentRegistry::Find("TimerUpdater"), nullptr);
    EXPECT_NE(engine::ComponentRegistry::Find("StateManager"), nullptr);
}

} // namespace
