/*
 * Checks the event, log and random number helpers. The event tests have callbacks append to a list
 * or counter, so both the order and the number of calls can be compared. The random generator is
 * global, so its test sets the seed before relying on a sequence.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/core/Event.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"

using namespace engine;

namespace {

// Encodes who was called and with what: id 1 and value 5 give 105 from On and -105 from Other.
struct Listener {
    std::vector<int>* calls;
    int id;
    void On(int v) { calls->push_back(id * 100 + v); }
    void Other(int v) { calls->push_back(-(id * 100 + v)); }
};

// Callbacks run in subscription order across owners. A subscription is identified by owner and
// method together, so removing a's On leaves a's Other in place.
TEST(Event, OrderOwnerMethodIdentityAndEmptyRaise) {
    Event<int> e;
    e.Raise(1); // no subscribers: nothing happens
    std::vector<int> calls;
    Listener a{&calls, 1}, b{&calls, 2};
    e.Subscribe(&a, &Listener::On);
    e.Subscribe(&b, &Listener::On);
    e.Subscribe(&a, &Listener::Other);
    e.Raise(5);
    EXPECT_EQ(calls, (std::vector<int>{105, 205, -105}));
    calls.clear();
    e.Unsubscribe(&a, &Listener::On); // removes exactly that pair
    e.Raise(6);
    EXPECT_EQ(calls, (std::vector<int>{206, -106}));
    e.UnsubscribeOwner(&a);
    // a still had Other subscribed; removing the owner drops it, and b's On is what remains.
    EXPECT_EQ(e.SubscriberCount(), 1u);
}

TEST(Event, RaiseWorksOnSnapshot) {
    Event<> e;
    std::vector<std::string> calls;
    // Declared before the first callback because that captures it by reference; the real id is
    // filled in below, before any Raise.
    std::uint64_t second = 0;
    e.Subscribe(nullptr, [&] {
        calls.push_back("first");
        e.Unsubscribe(second);                                   // still called this raise
        e.Subscribe(nullptr, [&] { calls.push_back("added"); }); // first called next raise
    });
    second = e.Subscribe(nullptr, [&] { calls.push_back("second"); });
    e.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    calls.clear();
    e.Raise();
    // The first callback subscribes another "added" on this raise too, but that one waits for the
    // next, so it appears once.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST(Event, ConnectionDisconnectsAndOutlivesEvent) {
    int count = 0;
    Connection survivor;
    {
        Event<> e;
        {
            Connection c = e.Connect([&] { ++count; });
            e.Raise();
        }
        // c went out of scope and disconnected itself, so this raise leaves the count at 1.
        e.Raise();
        EXPECT_EQ(count, 1);
        // Moved to the outer scope, so this connection is still held when the event is destroyed.
        survivor = e.Connect([&] { ++count; });
    }
    survivor.Disconnect(); // the event is gone: harmless
    EXPECT_FALSE(survivor.Connected());
}

TEST(Log, PlainTextCapturedByLevel) {
    LogCapture capture;
    Log::Info("hello");
    Log::Warning("There is more than one manager of this type in this scene : GameManager");
    Log::Error("bad");
    EXPECT_TRUE(capture.Has(LogLevel::Info, "hello"));
    EXPECT_TRUE(capture.Has(LogLevel::Warning,
                            "There is more than one manager of this type in this scene : GameManager"));
    EXPECT_TRUE(capture.Has(LogLevel::Error, "bad"));
    EXPECT_FALSE(capture.Has(LogLevel::Error, "hello"));
}

// The same seed must give the same sequence. Integer ranges leave out the upper bound, while the
// float checks allow both ends.
TEST(Random, SeededRangesAndDeterminism) {
    Random::InitState(0);
    std::vector<int> first;
    for (int i = 0; i < 50; ++i)
        first.push_back(Random::Range(0, 5));
    Random::InitState(0);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(Random::Range(0, 5), first[static_cast<std::size_t>(i)]);
    std::set<int> seen(first.begin(), first.end());
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4})); // upper bound excluded, all others reached
    // An empty range returns its lower bound.
    EXPECT_EQ(Random::Range(3, 3), 3);
    for (int i = 0; i < 1000; ++i) {
        const float f = Random::Range(-1.0f, 1.0f);
        EXPECT_GE(f, -1.0f);
        EXPECT_LE(f, 1.0f);
        EXPECT_LE(SqrMagnitude(Random::InsideUnitSphere()), 1.0f);
        EXPECT_NEAR(Magnitude(Random::OnUnitSphere()), 1.0f, 1e-4f);
        const float n = PerlinNoise(i * 0.37f, i * 0.11f);
        EXPECT_GE(n, 0.0f);
        EXPECT_LE(n, 1.0f);
    }
}

} // namespace

namespace {
// An owner pointer followed by a lambda must choose the overload for callables, not the one for
// member functions, and still be removable by owner. The second raise adds nothing, so the sum
// stays 3.
TEST(Event, OwnerWithLambdaPicksTheCallableForm) {
    Event<int> e;
    int sum = 0;
    struct Owner {
    } owner;
    e.Subscribe(&owner, [&](int v) { sum += v; });
    e.Raise(3);
    e.UnsubscribeOwner(&owner);
    e.Raise(4);
    EXPECT_EQ(sum, 3);
}
} // namespace
