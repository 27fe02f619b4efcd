// The tick handlers on their own: timers ticked by hand (no updater in the scene, so Start only sets
// the flags).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "library/timers/TazuTimer.h"
#include "platform/core/Time.h"
#include "platform/scene/Scene.h"

using TazuLabs::TazuTimer;

namespace {

// One character per tick: '.' nothing, 'D' delay completed, 'U' update, 'R' repeat step, 'C' completed.
struct Recorder {
    std::string events;
    char tick = '.';
    void Attach(TazuTimer& t) {
        t.OnDelayComplete([this] { Mark('D'); })
            .OnUpdate([this] { Mark('U'); })
            .OnRepeatStepComplete([this] { Mark('R'); })
            .OnComplete([this] { Mark('C'); });
    }
    void Mark(char c) {
        EXPECT_EQ(tick, '.') << "two events in one tick: " << tick << c;
        tick = c;
    }
    void Tick(TazuTimer& t, float dt) {
        tick = '.';
        t.Update(dt);
        events.push_back(tick);
    }
};

struct TickCase {
    const char* name;
    float interval, delay;
    int repeatCount;
    float updateEventInterval, tick;
    std::string expected; // one character per tick
};

void PrintTo(const TickCase& c, std::ostream* os) {
    *os << c.name;
}

class TickTable : public ::testing::TestWithParam<TickCase> {
protected:
    void SetUp() override { engine::Scene::SetCurrent(nullptr); }
};

TEST_P(TickTable, EventsFireInTheTickThatStartsPastTheirThreshold) {
    const TickCase& c = GetParam();
    auto timer = std::make_shared<TazuTimer>(c.interval, c.delay, c.repeatCount, c.updateEventInterval);
    Recorder r;
    r.Attach(*timer);
    timer->Start();
    for (std::size_t i = 0; i < c.expected.size(); ++i)
        r.Tick(*timer, c.tick);
    EXPECT_EQ(r.events, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Timer, TickTable,
    ::testing::Values(
        // Delay 0: the first tick only ends the delay; updates start with the second.
        TickCase{"DelayZero", 1, 0, 0, 0, 0.25f, "DUUUUC.."},
        // Delay 1, interval 2, one repeat, ticks of 0.5 s: waits at 0 and 0.5, delay at 1.0, updates
        // 1.5 .. 3.0, repeat at 3.5 (elapsed 1.5, then 2.0), updates 2.0 .. 3.0, completion at 3.5.
        TickCase{"DelayIntervalRepeat", 2, 1, 1, 0, 0.5f, "..DUUUURUUUC.."},
        // An update interval above the tick fires at most once per tick and carries the remainder.
        TickCase{"ThrottledUpdates", 2, 0, 0, 0.75f, 0.5f, "D..UUC"},
        // A delayed call (interval 0) completes in the tick after the one that ends the delay.
        TickCase{"DelayedCallback", 0, 1, 0, 0, 0.5f, "..DC.."},
        // Repeat count N runs N + 1 cycles: N repeat steps, then completion.
        TickCase{"TwoRepeats", 1, 0.5f, 2, 0, 0.5f, ".DUURURUC."},
        // An endless timer repeats after every cycle and never completes.
        TickCase{"Endless", 1, 0, -1, 0, 0.5f, "DUURURURUR"}));

TEST(TazuTimer, ElapsedTimesAndFlagsAlongTheMainExample) {
    engine::Scene::SetCurrent(nullptr);
    auto t = std::make_shared<TazuTimer>(2.0f, 1.0f, 1);
    t->Start();
    EXPECT_FALSE(t->IsDelayCompleted());
    for (int i = 0; i < 3; ++i)
        t->Update(0.5f); // ticks at 0, 0.5, 1.0: the delay ends
    EXPECT_TRUE(t->IsDelayCompleted());
    EXPECT_FLOAT_EQ(t->ElapsedTimeWithDelay(), 1.5f);
    EXPECT_FLOAT_EQ(t->ElapsedTime(), 0.5f);
    EXPECT_FLOAT_EQ(t->NormalizedElapsedTime(), 0.25f);
    EXPECT_FLOAT_EQ(t->LeftTime(), 1.5f);
    for (int i = 0; i < 5; ++i)
        t->Update(0.5f); // through the repeat tick at 3.5
    EXPECT_EQ(t->CycleCount(), 1);
    EXPECT_FLOAT_EQ(t->ElapsedTimeWithDelay(), 2.0f);
    for (int i = 0; i < 4; ++i)
        t->Update(0.5f);
    EXPECT_TRUE(t->IsCompleted());
    EXPECT_TRUE(t->IsStarted()); // a completed timer keeps its started flag
    EXPECT_TRUE(t->IsDelayCompleted());
    const float elapsed = t->ElapsedTimeWithDelay();
    t->Update(0.5f); // a completed timer ignores ticks
    EXPECT_FLOAT_EQ(t->ElapsedTimeWithDelay(), elapsed);
}

TEST(TazuTimer, PauseResumeAndStartKeepProgressDifferently) {
    engine::Scene::SetCurrent(nullptr);
    auto t = std::make_shared<TazuTimer>(1.0f, 0.0f, 3);
    t->Start();
    for (int i = 0; i < 4; ++i)
        t->Update(0.5f); // D, U, U, R
    ASSERT_EQ(t->CycleCount(), 1);
    const float elapsed = t->ElapsedTimeWithDelay();

    t->Pause();
    EXPECT_FALSE(t->IsStarted());
    t->Update(0.5f); // a paused timer ignores ticks
    t->Resume();
    EXPECT_EQ(t->CycleCount(), 1);
    EXPECT_FLOAT_EQ(t->ElapsedTimeWithDelay(), elapsed);

    t->Pause();
    t->Start(); // refills the repeat counter, keeps the elapsed time
    EXPECT_EQ(t->CycleCount(), 0);
    EXPECT_FLOAT_EQ(t->ElapsedTimeWithDelay(), elapsed);
}

TEST(TazuTimer, CompletedTimerOnlyRestartsOrResets) {
    engine::Scene::SetCurrent(nullptr);
    int completions = 0;
    auto t = TazuTimer::Create(0.5f, 0.0f, 0, true);
    t->OnComplete([&] { ++completions; });
    for (int i = 0; i < 4; ++i)
        t->Update(0.5f);
    ASSERT_TRUE(t->IsCompleted());
    t->Start();
    t->Resume();
    EXPECT_TRUE(t->IsCompleted());
    t->Restart();
    EXPECT_FALSE(t->IsCompleted());
    EXPECT_FALSE(t->IsDelayCompleted());
    EXPECT_FLOAT_EQ(t->ElapsedTimeWithDelay(), 0);
    for (int i = 0; i < 4; ++i)
        t->Update(0.5f);
    EXPECT_EQ(completions, 2);
    t->Reset();
    EXPECT_FALSE(t->IsStarted() || t->IsCompleted() || t->IsDelayCompleted());
}

TEST(TazuTimer, RepeatCountChangesWaitForTheNextStart) {
    engine::Scene::SetCurrent(nullptr);
    auto t = std::make_shared<TazuTimer>(0.5f, 0.0f, 0);
    t->Start();
    t->SetRepeatCount(5);
    for (int i = 0; i < 3; ++i)
        t->Update(0.5f); // D, U, C: still one cycle
    EXPECT_TRUE(t->IsCompleted());
    t->Restart();
    EXPECT_EQ(t->CycleCount(), 0);
    for (int i = 0; i < 3; ++i)
        t->Update(0.5f);
    EXPECT_EQ(t->CycleCount(), 1); // five repeats now

    auto endless = std::make_shared<TazuTimer>(0.5f, 0.0f, 0);
    endless->SetRepeatCount(-1);
    EXPECT_FALSE(endless->IsInfiniteRepeat()); // the current counter is still 0
    endless->Start();
    EXPECT_TRUE(endless->IsInfiniteRepeat());
    for (int i = 0; i < 9; ++i)
        endless->Update(0.5f);
    EXPECT_EQ(endless->CycleCount(), 0);
}

TEST(TazuTimer, ConfigurationChains) {
    engine::Scene::SetCurrent(nullptr);
    auto t = TazuTimer::Create(1.0f);
    EXPECT_FALSE(t->IsStarted()); // the one-argument form does not start
    t->SetDelay(2).SetInterval(3).AddInterval(0.5f).SetTimeScaleIndependent(true);
    EXPECT_FLOAT_EQ(t->Interval(), 3.5f);
    EXPECT_FLOAT_EQ(t->Delay(), 2);
    EXPECT_TRUE(t->IsTimeScaleIndependent());
    t->SetIntervalRange(FloatRange(4, 6));
    EXPECT_TRUE(FloatRange(4, 6).IsInRange(t->Interval()));

    auto ranged = std::make_shared<TazuTimer>(FloatRange(1, 1.5f), 0.0f, -1);
    ranged->Start();
    for (int i = 0; i < 20; ++i) {
        ranged->Update(0.25f);
        EXPECT_TRUE(FloatRange(1, 1.5f).IsInRange(ranged->Interval()));
    }
}

TEST(TazuTimer, TextFormHasItsTwoBlanks) {
    engine::Scene::SetCurrent(nullptr);
    auto t = std::make_shared<TazuTimer>(5.0f, 1.0f);
    t->SetName("Gun");
    EXPECT_EQ(t->ToString(), "Name: Gun IsStarted: False  IsCompleted: False ElapsedTime:0");
    t->Start();
    for (int i = 0; i < 5; ++i)
        t->Update(0.5f);
    EXPECT_EQ(t->ToString(), "Name: Gun IsStarted: True  IsCompleted: False ElapsedTime:1.5");
}

TEST(TazuTimer, ZeroLengthCycleReportsFullProgressNotNaN) {
    engine::Scene::SetCurrent(nullptr);
    auto t = TazuTimer::Create(0.0f, 0.5f);
    EXPECT_EQ(t->NormalizedElapsedTime(), 0);
    for (int i = 0; i < 4; ++i)
        t->Update(0.5f);
    EXPECT_EQ(t->NormalizedElapsedTime(), 1);
}

} // namespace
