/*
 * Checks how a sequence lays out tweens, intervals, callbacks and other sequences on one timeline,
 * and how it plays, loops, reverses and ends them. The tests build a sequence, advance it with Run
 * and compare tweened floats and a log of callbacks with the expected timeline. Run and Mark share
 * a clock of their own, so each log entry carries the time at the end of the frame in which its
 * callback ran. Step sizes are binary fractions, which keeps that clock exact and lets frames land
 * on the event times.
 */
#include <cmath>

#include "TweenFixture.h"

using engine::Ease;
using engine::LoopType;
using engine::Sequence;
using engine::Tween;

class SequenceTest : public TweenFixture {
protected:
    // Records "name@time" with the manager's elapsed play time.
    std::function<void()> Mark(std::string name) {
        // The time is read when the callback runs, not when Mark is called. It is logged in
        // rounded hundredths, so 1.5 s becomes "@150", which keeps the expected strings free of
        // float formatting.
        return [this, name] {
            log.push_back(name + "@" + std::to_string(static_cast<int>(std::lround(now * 100))));
        };
    }
    void Run(float dt, int frames) {
        for (int i = 0; i < frames; ++i) {
            // The clock moves before the step, so callbacks fired inside it see the end of the
            // frame. A callback placed at time 0 is therefore logged as "@25" when the first frame
            // lasts 0.25 s.
            now += dt;
            Step(dt);
        }
    }
    float now = 0;
};

TEST_F(SequenceTest, AppendJoinInsertIntervalAndCallbacksKeepTheirTimes) {
    float a = 0, b = 0;
    Sequence s = tweens.CreateSequence();
    s.AppendCallback(Mark("begin"))
        .Append(FloatTo(1, 1))
        .Join(tweens.To([&] { return a; }, [&](float v) { a = v; }, 1.0f, 0.5f).SetEase(Ease::Linear))
        .AppendInterval(0.5f)
        .AppendCallback(Mark("after-interval"))
        .Append(tweens.To([&] { return b; }, [&](float v) { b = v; }, 1.0f, 1)
                    .SetEase(Ease::Linear)
                    .OnStart(Mark("b-start")))
        .InsertCallback(0.25f, Mark("inserted"))
        .OnComplete(Mark("complete"));
    // The first tween takes 0 to 1 s with the joined one beside it, the interval ends at 1.5 s and
    // the last tween runs from there to 2.5 s. The joined tween and the inserted callback add no
    // length.
    EXPECT_FLOAT_EQ(s.Duration(), 2.5f);
    Run(0.25f, 2);
    EXPECT_FLOAT_EQ(value, 0.5f);
    EXPECT_FLOAT_EQ(a, 1); // joined: started with the first tween, shorter
    Run(0.25f, 4);
    EXPECT_FLOAT_EQ(value, 1);
    // At 1.5 s the second appended tween has just begun, so it has fired its start callback but
    // made no progress.
    EXPECT_NEAR(b, 0, 1e-6);
    Run(0.25f, 4);
    EXPECT_FLOAT_EQ(b, 1);
    const std::vector<std::string> expected{"begin@25", "inserted@25", "after-interval@150", "b-start@150",
                                            "complete@250"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, TimedCallbacksLikeAListWalk) {
    // Delay 1, then three elements 0.5 s apart; completion comes with the last element.
    Sequence s = tweens.CreateSequence();
    s.AppendInterval(1);
    for (int i = 0; i < 3; ++i) {
        s.AppendCallback(Mark("item" + std::to_string(i)));
        // No interval follows the last item, so the length is 1 + 0.5 + 0.5 = 2 s and completion
        // shares the frame of "item2", logged after it.
        if (i != 2) s.AppendInterval(0.5f);
    }
    s.OnComplete(Mark("done"));
    Run(0.125f, 24);
    const std::vector<std::string> expected{"item0@100", "item1@150", "item2@200", "done@200"};
    EXPECT_EQ(log, expected);
}

TEST_F(SequenceTest, EmptySequenceCompletesAfterItsInterval) {
    Sequence empty = tweens.CreateSequence();
    empty.OnComplete(Mark("empty"));
    Sequence waiting = tweens.CreateSequence();
    waiting.AppendInterval(0.5f).OnComplete(Mark("waited"));
    // The empty sequence has no length, yet it completes in the first update and not on creation,
    // which leaves time to attach OnComplete.
    Run(0.25f, 2);
    const std::vector<std::string> expected{"empty@25", "waited@50"};
    EXPECT_EQ(log, expected);
}

TEST_F(SequenceTest, LoopingSequenceReplaysFromTheStartEveryPass) {
    Sequence s = tweens.CreateSequence();
    s.Append(FloatTo(1, 1)).AppendCallback(Mark("end")).SetLoops(-1, LoopType::Restart);
    int steps = 0;
    s.OnStepComplete([&] { ++steps; });
    Run(0.25f, 2);
    EXPECT_FLOAT_EQ(value, 0.5f);
    Run(0.25f, 4); // 1.5 s: second pass at its middle
    EXPECT_FLOAT_EQ(value, 0.5f);
    // The frame ends exactly on the end of the third pass, which must count as finished: three
    // step completions and three "end" entries.
    Run(0.25f, 6); // 3.0 s
    EXPECT_EQ(steps, 3);
    const std::vector<std::string> expected{"end@100", "end@200", "end@300"};
    EXPECT_EQ(log, expected);
}

TEST_F(SequenceTest, YoyoSequencePlaysBackwards) {
    float x = 0, y = 0;
    Sequence s = tweens.CreateSequence();
    s.Append(tweens.To([&] { return x; }, [&](float v) { x = v; }, 1.0f, 1).SetEase(Ease::Linear))
        .Append(tweens.To([&] { return y; }, [&](float v) { y = v; }, 1.0f, 1).SetEase(Ease::Linear))
        .SetLoops(2, LoopType::Yoyo);
    // Two seconds finish the forward pass. The way back undoes the children in reverse order: y
    // falls from 1 to 0 between 2 and 3 s, then x between 3 and 4 s.
    Run(0.5f, 4);
    EXPECT_FLOAT_EQ(x, 1);
    EXPECT_FLOAT_EQ(y, 1);
    Run(0.5f, 1);
    EXPECT_FLOAT_EQ(y, 0.5f);
    Run(0.5f, 2);
    EXPECT_FLOAT_EQ(y, 0);
    EXPECT_FLOAT_EQ(x, 0.5f);
    Run(0.5f, 1);
    EXPECT_FLOAT_EQ(x, 0);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, NestedSequencesAndChainedStartValues) {
    // Each move reads its start when it begins, so later moves continue from earlier ones.
    Sequence inner = tweens.CreateSequence();
    inner.Append(FloatTo(2, 1)).Append(FloatTo(5, 1));
    Sequence outer = tweens.CreateSequence();
    outer.AppendInterval(0.5f).Append(inner).Append(FloatTo(0, 0.5f)).OnComplete(Mark("outer"));
    // 0.5 s of interval, 2 s of the nested sequence and 0.5 s for the last move.
    EXPECT_FLOAT_EQ(outer.Duration(), 3);
    Run(0.5f, 2);
    EXPECT_FLOAT_EQ(value, 1);
    Run(0.5f, 2);
    // At 2 s the nested sequence is 1.5 s in, halfway through its second move, which goes from 2
    // to 5.
    EXPECT_FLOAT_EQ(value, 2 + 1.5f);
    Run(0.5f, 2);
    EXPECT_FLOAT_EQ(value, 0);
    EXPECT_EQ(log, std::vector<std::string>{"outer@300"});
}

TEST_F(SequenceTest, ZeroLengthTweensAndKillingTheSequence) {
    Sequence s = tweens.CreateSequence();
    s.Append(FloatTo(7, 0)).Append(FloatTo(9, 1));
    Run(0.5f, 1);
    // The zero-length tween sets 7 without using any time, so the next one starts from 7 and is
    // halfway to 9.
    EXPECT_FLOAT_EQ(value, 8);
    // Killing without completing leaves the value where it is and takes the children along, so no
    // tween stays active.
    s.Kill();
    Run(0.5f, 2);
    EXPECT_FLOAT_EQ(value, 8);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(SequenceTest, RefusesRunningOrNestedTweensAndLateAdditions) {
    engine::LogCapture capture;
    Tween running = FloatTo(1, 1);
    Step(0.25f);
    Sequence s = tweens.CreateSequence();
    // The tween has already been advanced by the manager, so it is refused and the sequence keeps
    // its length of 0.
    s.Append(running);
    EXPECT_FLOAT_EQ(s.Duration(), 0);
    Tween fresh = FloatTo(1, 1);
    s.Append(fresh);
    Sequence other = tweens.CreateSequence();
    other.Append(fresh); // already nested
    EXPECT_FLOAT_EQ(other.Duration(), 0);
    Step(0.25f);
    s.AppendInterval(1); // s has started
    // Still 1, the length of the one accepted tween. Each of the three refusals logs an error.
    EXPECT_FLOAT_EQ(s.Duration(), 1);
    EXPECT_GE(capture.Count(engine::LogLevel::Error), 3u);
}

TEST_F(SequenceTest, ChildWhoseTargetDiesIsSkipped) {
    auto& go = scene.CreateObject("walker");
    float other = 0;
    Sequence s = tweens.CreateSequence();
    s.Append(FloatTo(1, 1).SetTarget(&go))
        .Append(tweens.To([&] { return other; }, [&](float v) { other = v; }, 1.0f, 1).SetEase(Ease::Linear));
    Run(0.5f, 1);
    scene.Destroy(&go);
    scene.RunEndOfFrame();
    // The dead child keeps its slot on the timeline: its value stays at 0.5, and the second tween
    // still finishes at 2 s.
    Run(0.5f, 3);
    EXPECT_FLOAT_EQ(value, 0.5f);
    EXPECT_FLOAT_EQ(other, 1);
}

TEST_F(SequenceTest, KillWithCompletingRunsTheRestOfTheTimeline) {
    float b = 0;
    Sequence s = tweens.CreateSequence();
    s.Append(FloatTo(1, 1))
        .AppendCallback(Mark("middle"))
        .Append(tweens.To([&] { return b; }, [&](float v) { b = v; }, 3.0f, 1))
        .OnComplete(Mark("complete"));
    Run(0.25f, 1);
    // Completing plays the remaining timeline at once, callbacks included. Time does not move
    // meanwhile, so both entries carry the 0.25 s stamp.
    s.Kill(true);
    EXPECT_FLOAT_EQ(value, 1);
    EXPECT_FLOAT_EQ(b, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"middle@25", "complete@25"}));
    EXPECT_FALSE(s.IsActive());
    Run(0.25f, 8);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}
